#pragma once

#include "backup/BackupZip.h"
#include "common/FileResult.h"

#include <QObject>
#include <QStringList>
#include <functional>

class BackupStore;

struct BackupRestoreRequest
{
    QString zipPath;
    BackupEntryPaths key_id_value_original_path;
    QStringList allowedFolders;
    QStringList allowedFiles;
    QStringList protectedFolders; // never emptied
    QString keptFolder;           // never deleted, nor any folder holding it
};

struct BackupRestoreResult : FileResult
{
    bool missing = false;   // there is no archive at `zipPath`
    QStringList keptBeside; // replaced folders and files kept beside their place (there was no Trash)
    QStringList inTrash;    // replaced folders and files that went to a Trash
    // Of a restore that failed part-way: what it had replaced already, and where the rest of a
    // restored copy is kept.
    QStringList replaced;
    QStringList restoredCopies;
};

// Puts the folders and files of a backup back as they were, with their modes and links. The archive
// is checked whole first (every recorded entry present, every CRC good, every target inside the
// recorded folders and files), then every recorded folder and file is rebuilt in a staging folder
// beside it and only when all are written are they swapped in by renames; a failure before that
// changes nothing. What was replaced goes to the Trash, or where there is none stays beside its place
// under a visible name. The swap is recorded in the data folder (see RestoreSwap), so a crash at any
// moment is finished or put back at the next start. "/", the home folder, the data folder and
// folders holding it are never moved: their files are replaced one by one (a failure there says
// what was replaced already and where); a mounted folder is not replaced at all. Every restored
// folder keeps the mode of the folder it replaces; a new one gets none wider than its parent's.
// Names need not be UTF-8 (see NativeName).
class BackupRestore
{
public:
    // The snack bar text when a restore must not start now, while `store` is making a backup
    // ("" when it may).
    static QString restoreBlockedMessage(const BackupStore &store);

    // Runs in a worker; `done` gets the outcome on the UI thread, only while `context` exists.
    // `message` is the translated text for the success or error snack bar. `store` (long-lived)
    // carries the outcome back.
    static void restoreBackup(BackupStore &store, const BackupZip &record, QObject *context,
                              std::function<void(bool ok, const QString &message)> done);

    // The success text: names the Trash that the replaced folders and files went to, and where
    // they are kept when not in a Trash.
    static QString successMessage(const QString &label, const QStringList &keptBeside, const QStringList &inTrash = {});
    // The error text: the reason, and after a failure part-way what was replaced already, where
    // what it replaced is and where the rest of the restored copy is kept.
    static QString failureMessage(const QString &label, const BackupRestoreResult &result);
    // A list of paths for a message, each reading left to right; past `shown` paths it ends in "…".
    static QString pathList(const QStringList &paths, qsizetype shown = 5);

    // The worker itself.
    static BackupRestoreResult restoreArchive(const BackupRestoreRequest &request);
};
