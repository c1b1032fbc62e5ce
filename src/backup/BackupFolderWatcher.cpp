#include "backup/BackupFolderWatcher.h"

#include "backup/BackupFolderWatchWorker.h"

#include <QThread>
#include <ctime>

BackupFolderWatcher::BackupFolderWatcher(QObject *parent) : QObject(parent)
{
}

BackupFolderWatcher::~BackupFolderWatcher()
{
    stop();
    if (m_thread) {
        // The worker's deferred delete runs as the thread finishes.
        m_thread->quit();
        m_thread->wait();
    }
}

void BackupFolderWatcher::start(const QString &root)
{
    stop();
    if (!m_thread) {
        m_thread = new QThread(this);
        m_thread->setObjectName(QStringLiteral("backup folder watch"));
        m_thread->start();
    }
    // A record written from now on, in a folder not taken up yet, is reported when it is taken up.
    // The kernel stamps files from its coarse clock: read from the same clock, a record written
    // after this carries this time or a later one.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    const QDateTime startedAt =
        QDateTime::fromMSecsSinceEpoch(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000, Qt::UTC);
    m_worker = new BackupFolderWatchWorker(root, startedAt);
    m_worker->moveToThread(m_thread);
    // Queued to this thread; what an earlier start's worker still sends is dropped.
    const int generation = m_generation;
    connect(m_worker, &BackupFolderWatchWorker::recordWritten, this, [this, generation](const QString &path) {
        if (generation == m_generation)
            emit recordWritten(path);
    });
    connect(m_worker, &BackupFolderWatchWorker::recordRemoved, this, [this, generation](const QString &path) {
        if (generation == m_generation)
            emit recordRemoved(path);
    });
    QMetaObject::invokeMethod(m_worker, &BackupFolderWatchWorker::start, Qt::QueuedConnection);
}

void BackupFolderWatcher::stop()
{
    ++m_generation;
    if (!m_worker)
        return;
    // Letting thousands of watches go is the worker thread's work, not this one's.
    m_worker->deleteLater();
    m_worker = nullptr;
}
