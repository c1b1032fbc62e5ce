#pragma once

#include "backup/BackupPathOption.h"

#include <QObject>
#include <functional>

// Makes backups: checks the option's paths, appends a running record, zips in a worker thread and
// completes or drops the record. Outcomes reach the UI through the signals below.
class BackupCreator : public QObject
{
    Q_OBJECT
public:
    static BackupCreator &instance();

    // `done` runs on the UI thread with "" on success or the failure text.
    void createBackup(const BackupPathOption &option, const QString &prompt,
                      std::function<void(const QString &failure)> done = {});
    // Failures are reported only while `context` exists; success always is.
    void runBackupWithFeedback(const QString &prompt, QObject *context, const BackupPathOption &option);
    // An answer started in a tab: backs up the option bound to it, if any.
    void autoBackupForTab(const QString &prompt, QObject *context, qint64 tabId);
    // Returns false (after reporting "Folder not found" / "File not found") when a path is missing.
    bool manualBackup(const BackupPathOption &option, QObject *context);

signals:
    // The success snack bar text; the history button pulses.
    void backupSucceeded(const QString &message);
    // The error snack bar text, shown as it is.
    void backupFailed(const QString &message);

private:
    explicit BackupCreator(QObject *parent = nullptr);
};
