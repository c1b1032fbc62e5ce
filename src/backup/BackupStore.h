#pragma once

#include "backup/BackupZip.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <functional>
#include <memory>

class BackupFolderWatcher;
struct OwnRecordWrites;
struct MadeBackupFolders;

// The backups folder (<Documents>/tavrelune/backups) and the list of its records. The program
// keeps one; it lives on the UI thread and folder reads for a load run in a worker.
class BackupStore : public QObject
{
    Q_OBJECT
public:
    explicit BackupStore(QObject *parent = nullptr);

    // Created when missing; "" with `error` set when it cannot be.
    static QString backupsRootFolder(QString *error = nullptr);
    // The usable records on disk now, read on the calling thread (at start, before any load).
    static QList<BackupZip> readStoredRecords();

    const QList<BackupZipPtr> &backupList() const { return m_backupList; }
    bool isLoadingBackups() const { return m_loading; }

    // Refills the list from disk in a worker; unusable records are skipped. A record left as
    // "processing" by a crash is not running here, so it loads as finished. The first load of a
    // process first removes, in that worker, the folders a crash left unfinished.
    void loadBackups();
    // Drops the records whose zip is gone; the disk is looked at in a worker.
    void pruneBackupsWithoutZip();
    // Makes a new backup's folder under `root`, named for `title`; the cleanup of a load never
    // takes it. "" with `error` set when it cannot be made.
    QString makeBackupFolder(const QString &root, const QString &title, QString *error);

    void watchBackupsFolder();
    void stopWatchingBackupsFolder();
    bool isWatchingBackupsFolder() const;
    void reloadBackupRecord(const QString &jsonPath);
    void onBackupRecordDeleted(const QString &jsonPath);

    // Rewrites backup.json of every finished record; a running backup writes its own when done.
    bool saveAllBackupRecords(QString *error = nullptr);
    bool saveAllBackupRecords(const QList<BackupZipPtr> &records, QString *error);
    bool deleteBackup(const BackupZipPtr &record, QString *error = nullptr);
    // Writes only this record's backup.json, in a worker; `done` gets "" or the error, on the UI
    // thread while `context` (the store when null) exists. A running record, or one whose zip lies
    // outside the backups folder, is not written.
    void saveBackupRecord(const BackupZipPtr &record, QObject *context = nullptr,
                          std::function<void(const QString &error)> done = {});
    // `done` gets "" on success, else the message to show as it is.
    void renameBackup(const BackupZipPtr &record, const QString &name, QObject *context,
                      std::function<void(const QString &message)> done);
    void toggleCollected(const BackupZipPtr &record, QObject *context = nullptr,
                         std::function<void(const QString &error)> done = {});
    // The record's backup.json, "" when it may not be written (no folder, outside the backups folder).
    static QString recordFileOf(const BackupZip &record);
    // "" or the error.
    static QString writeRecordFile(const BackupZip &record, const QString &path);
    // Reads of records the folder watcher reported, still under way.
    int pendingRecordReads() const { return m_recordReads; }
    QString deleteBackupsInScope(bool isNonCollectedScope);
    QString keepLatestBackupsInScope(bool isNonCollectedScope, qint64 keep);

    // Options whose backup is running. Two backups of one option count twice, so the option stays
    // listed until both have ended.
    QSet<qint64> processingBackupOptionIds() const;
    int runningBackupCount(qint64 optionId) const { return m_runningByOption.value(optionId); }
    bool isAnyBackupRunning() const { return !m_runningByOption.isEmpty(); }
    // Whether a record of the list is being made (restores wait for none).
    bool isAnyBackupProcessing() const;

    // For the backup maker: an option's backup runs between begin and end; its record is appended
    // as running and stays its own (no save or reload touches it) until finished.
    void beginOptionBackup(qint64 optionId);
    void endOptionBackup(qint64 optionId);
    void addRunningRecord(const BackupZipPtr &record);
    void finishRunningRecord(const BackupZipPtr &record);
    void removeRecord(const BackupZipPtr &record);
    void reportProgress(const QString &zipPath, qint64 done, qint64 total);

signals:
    // Records joined or left the list (or a backup's state changed): the history page compares.
    void backupListChanged();
    // One listed record changed in place (its mark, its name, or a new version read from disk).
    // The program's own saves of a record do not come back as changes read from disk.
    void backupRecordChanged(const BackupZipPtr &record);
    void isLoadingBackupsChanged(bool loading);
    void processingBackupOptionIdsChanged();
    void backupProgress(const QString &zipPath, qint64 done, qint64 total);

private:
    bool isRunning(const BackupZip *record) const;
    QList<BackupZipPtr> recordsInScope(bool isNonCollectedScope) const;
    BackupZipPtr runningRecordAt(const QString &zipPath) const;
    void adoptLoaded(const QList<BackupZip> &loaded);
    void adoptReloaded(BackupZip record);
    static QString writeRecord(const BackupZip &record, const QString &path, OwnRecordWrites *own);

    QList<BackupZipPtr> m_backupList;
    bool m_loading = false;
    int m_loadGeneration = 0;
    QHash<qint64, int> m_runningByOption;
    QList<BackupZipPtr> m_running;
    QList<BackupZipPtr> m_finishedDuringLoad; // the folder may have been read before they were written
    BackupFolderWatcher *m_watcher = nullptr;
    QHash<QString, int> m_recordEvents; // record file -> events seen, so only the latest read is taken
    int m_recordReads = 0;
    QHash<QString, int> m_savesInFlight; // record file (normalised) -> saves asked for, not done
    bool m_leftoversRemoved = false;
    bool m_stagingSwept = false;
    QThreadPool m_recordWriter;                   // one thread: record saves land in the order asked
    std::shared_ptr<OwnRecordWrites> m_ownWrites; // what this store wrote, for the watcher's reads
    std::shared_ptr<MadeBackupFolders> m_madeFolders;
};
