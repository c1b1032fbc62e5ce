#pragma once

#include "platform/WatcherMessages.h"
#include "send/SendActions.h"

#include <QObject>
#include <QSet>
#include <QStringList>

class InotifyWatcher;
class QThread;

// The UI-thread side of the drive watcher: runs the inotify worker in its own thread, restarts it
// after a failure, hands it the time of the pending hotkey request and routes what it reports to
// the project tree and to that request.
class DriveWatcher : public QObject
{
    Q_OBJECT
public:
    // A completed hotkey request is sent through `send`, which outlives the watcher.
    explicit DriveWatcher(SendActions &send, QObject *parent = nullptr);
    ~DriveWatcher() override;

    // Does nothing while a worker is running.
    void startDriveWatcher();
    // Drops the worker and starts a new one after the restart delay.
    void restartDriveWatcher();

    // The active workspace's monitored folders: the worker watches them recursively.
    void setWatchedFolders(const QStringList &folders);
    QStringList watchedFolders() const { return m_folders; }

    // A hotkey request that waits for a saved file (timestamp: nanoseconds since the epoch).
    void startPendingShortcutRequest(PressedShortCutKeyPurpose purpose, qint64 timestamp);

    // One event from the worker.
    void handleWatcherEvent(const WatcherEvent &event);

    // The running worker, or null (between a failure and the restart).
    InotifyWatcher *worker() const { return m_worker; }
    bool workerReady() const { return m_ready; }

    static constexpr int kRestartDelayMs = 5000;
    void setRestartDelay(int ms) { m_restartDelayMs = ms; }

signals:
    void workerStarted();                      // a new worker takes messages
    void watching(const QStringList &folders); // the worker watches these folders now
    // Changes in this monitored folder may be missed (the system's watch limit is reached): its
    // tree is read again whenever a folder of it is shown. Said once until it is followed again.
    void cannotFollow(const QString &folder);

private:
    void post(const WatcherMessage &message);
    void stopThread(bool wait);
    void followed(const QString &folder, bool wholly);
    static void reread(const QString &folder);

    SendActions &m_send;
    QThread *m_thread = nullptr;
    InotifyWatcher *m_worker = nullptr;
    bool m_ready = false;
    bool m_restartPending = false;
    QStringList m_folders;
    QSet<QString> m_told; // folders the user was told cannot be followed
    int m_restartDelayMs = kRestartDelayMs;
};
