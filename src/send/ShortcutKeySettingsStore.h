#pragma once

#include "send/ShortcutKeySettings.h"

class ChannelEndpoint;

#include <QString>
#include <functional>
#include <optional>

// "shortcut_key_settings.json" in the data folder, the process's current keys, and handing five of
// them to the native runner.
class ShortcutKeySettingsStore
{
public:
    // The file's path; the folder is created, the file is not. "" with `error` when there is no
    // data folder.
    static QString shortcutSettingsFile(QString *error = nullptr);
    static bool writeDefaultShortcutSettings(const QString &file, QString *error = nullptr);

    // The stored keys, or the defaults after writing them over a missing or unusable file (an
    // unusable one is kept beside itself first). Without a data folder: the defaults, nothing
    // written. Fails (none) only when the defaults cannot be written.
    static std::optional<ShortcutKeySettings> readShortcutSettingsFile(QString *error = nullptr);

    // Fills the current keys once; a failure is logged and leaves them unset for a later try.
    static void loadShortcutSettings();
    static std::optional<ShortcutKeySettings> currentShortcutSettings();

    // Errors read "Failed to save settings: " and the cause.
    static bool saveShortcutSettings(const ShortcutKeySettings &settings, QString *error = nullptr);
    // The new keys are current at once, even when the save fails.
    static bool updateShortcutSettings(const ShortcutKeySettings &settings, QString *error = nullptr);

    // The two editor copy keys and the snippet, all-code and selected-and-all keys, one call after
    // another through `app`, the app's end of the runner's channel; a failed call is logged and
    // the rest still go. `done` runs after the last answer.
    static void sendShortcutsToWindows(ChannelEndpoint &app, std::function<void()> done = {});

    static void resetForTesting();
};
