#pragma once

#include "workspace/ExtensionSettings.h"

// The live extension filter the drive watcher consults before a saved file may complete a hotkey
// request. Empty (nothing passes) until loadExtensionSettings has run. UI thread only.
class ExtensionFilter
{
public:
    static QString normalizeExtensionEntry(const QString &entry);
    static QStringList parseExtensionList(const QString &text);
    // "*" first, then "#", then code-unit order.
    static bool compareExtensionEntries(const QString &a, const QString &b);

    static bool passesExtensionFilter(const QString &path);

    static void loadExtensionSettings();
    static ExtensionSettings readExtensionSettingsFile();
    static bool writeDefaultExtensionSettings(const QString &path);
    // A failure is logged and comes back in `error` with the system's reason.
    static bool writeExtensionSettings(const ExtensionSettings &settings, QString *error = nullptr);
    static bool saveExtensionSettings(QString *error = nullptr);

    static void setAllowedExtensionsFromText(const QString &text);
    static void setBannedExtensionsFromText(const QString &text);
    // Live filter := defaults, written; on a failure the filter stays as the file holds it.
    static bool restoreDefaultExtensionSettings(QString *error = nullptr);
    // The translated words for a failed save, with the system's reason.
    static QString saveFailedMessage(const QString &error);

    static QStringList sortedAllowedExtensions();
    static QStringList sortedBannedExtensions();
    static ScrollToFileExtensionMode mode();
    static void setMode(ScrollToFileExtensionMode mode);

    // Replaces the live filter without touching the file.
    static void apply(const ExtensionSettings &settings);
    static ExtensionSettings liveSettings();
};
