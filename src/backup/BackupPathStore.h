#pragma once

#include "backup/BackupPathSettings.h"

#include <optional>

// The process-wide backup path settings ("backup_paths.json") and the rules that bind tabs to
// options. Everything runs on the UI thread; screens edit `backupPathSettings()` in place, then save.
class BackupPathStore
{
public:
    // nullptr until loaded.
    static BackupPathSettings *backupPathSettings();

    // Missing, blank or unusable files are replaced by the defaults (an unusable one is kept beside
    // itself first). False only when even the defaults cannot be written; nothing is loaded then.
    static bool loadBackupPathSettings(QString *error = nullptr);
    // Rewrites the whole file. Without loaded settings nothing is written, so the stored options
    // are never replaced by an empty set.
    static bool saveBackupPathSettings(QString *error = nullptr);

    static std::optional<BackupPathOption> findBackupPathOptionForTab(qint64 tabId);
    // Loads first when nothing is loaded; does not save.
    static void removeTabFromBackupPathOptions(qint64 tabId);
    // A new tab's button: binds it to the default option (clearing a default that names no option)
    // and saves. Returns the tab's current option id.
    static std::optional<qint64> bindTabToDefaultOption(qint64 tabId);
    // A closed tab's button: unbinds and saves.
    static void unbindClosedTab(qint64 tabId);
    // Use (bind to the option) or Cancel (bind to none). The caller saves.
    static void bindTabToBackupPathOption(qint64 tabId, qint64 optionId, bool isCancel);

    static QString filePath(QString *error = nullptr);
    static void resetForTesting();
};
