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
    // A pinned tab reopened with its stored id keeps the option it is still bound to.
    static std::optional<qint64> bindTabToDefaultOption(qint64 tabId, bool reopenedPinnedTab = false);
    // A closed tab's button: unbinds and saves.
    static void unbindClosedTab(qint64 tabId);
    // Use (bind to the option) or Cancel (bind to none). The caller saves.
    static void bindTabToBackupPathOption(qint64 tabId, qint64 optionId, bool isCancel);

    // The option editor's save: "" after storing the option (not saved yet), else the message to
    // show. A new option (`edited` null) gets the current time as its id; an edited one keeps its
    // id, its place and its bound tabs.
    static QString putEditedOption(const BackupPathOption *edited, const QString &title, const QStringList &folders,
                                   const QStringList &files);
    // An option bound to another tab than `tabId` cannot be deleted from that tab.
    static bool canDeleteOption(const BackupPathOption &option, qint64 tabId);
    // Removes the option (clearing the default when it was the default); when it was the tab's
    // current option the tab is left bound to none. The caller saves.
    static void deletePathOption(qint64 optionId, qint64 tabId, bool isCurrentOption);

    static QString filePath(QString *error = nullptr);
    static void resetForTesting();
};
