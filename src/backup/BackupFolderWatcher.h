#pragma once

#include <QObject>
#include <QString>

class BackupFolderWatchWorker;
class QThread;

// Watches the backups root and its backup folders for "backup.json" being written or removed.
// The watches, one or two per backup folder, are taken up and let go on a thread of the watcher's
// own (BackupFolderWatchWorker): at ten thousand backups the kernel's work on them holds a thread
// for hundreds of milliseconds. Start and stop return at once; after stop() nothing more is
// reported, though the old watches may still be letting go.
class BackupFolderWatcher : public QObject
{
    Q_OBJECT
public:
    explicit BackupFolderWatcher(QObject *parent = nullptr);
    // Waits for the watches to go (the program is ending).
    ~BackupFolderWatcher() override;

    void start(const QString &root);
    void stop();
    bool isActive() const { return m_worker != nullptr; }

signals:
    void recordWritten(const QString &jsonPath);
    void recordRemoved(const QString &jsonPath);

private:
    QThread *m_thread = nullptr;
    BackupFolderWatchWorker *m_worker = nullptr;
    int m_generation = 0; // reports of a worker from an earlier start are dropped
};
