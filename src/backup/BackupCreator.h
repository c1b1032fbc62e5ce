#pragma once

#include "backup/BackupPathOption.h"

#include <QFuture>
#include <QHash>
#include <QObject>
#include <functional>

class BackupStore;

// Makes backups: checks the option's paths, appends a running record, zips in a worker thread and
// completes or drops the record. Outcomes reach the UI through the signals below.
class BackupCreator : public QObject
{
    Q_OBJECT
public:
    // Records go to `store`, which outlives the creator.
    explicit BackupCreator(BackupStore &store, QObject *parent = nullptr);
    // Waits for the zips still being written: they report their progress to the store.
    ~BackupCreator() override;

    // `done` runs on the UI thread with "" on success or the failure text.
    void createBackup(const BackupPathOption &option, const QString &prompt,
                      std::function<void(const QString &failure)> done = {});
    // Failures are reported only while `context` exists; success always is. `after` runs once the
    // outcome was reported.
    void runBackupWithFeedback(const QString &prompt, QObject *context, const BackupPathOption &option,
                               std::function<void()> after = {});
    // An answer started in a tab: backs up the option bound to it, if any.
    void autoBackupForTab(const QString &prompt, QObject *context, qint64 tabId);
    // Runs `then` once no backup started by the tab's answers is running (at once when none is),
    // after the outcome of that backup was reported; dropped when `context` is gone by then. An
    // answer is applied only then, so the backup holds the files as they were before it.
    void whenTabBackupsDone(qint64 tabId, QObject *context, std::function<void()> then);
    bool isTabBackupRunning(qint64 tabId) const;
    // Returns false (after reporting "Folder not found" / "File not found") when a path is missing.
    bool manualBackup(const BackupPathOption &option, QObject *context);

signals:
    // The success snack bar text; the history button pulses.
    void backupSucceeded(const QString &message);
    // The error snack bar text, shown as it is.
    void backupFailed(const QString &message);

private:
    BackupStore &m_store;
    QList<QFuture<void>> m_zipping;
    QHash<qint64, int> m_runningForTab;
    QHash<qint64, QList<std::function<void()>>> m_waitingForTab;
};
