#include "workspace/DriveWatcher.h"

#include "common/LocalTime.h"
#include "common/LogCategories.h"
#include "common/PathRules.h"
#include "platform/InotifyWatcher.h"
#include "workspace/ExtensionFilter.h"
#include "workspace/PendingShortcutRequest.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ProjectsPanelState.h"

#include <QThread>
#include <QTimer>

DriveWatcher::DriveWatcher(SendActions &send, QObject *parent) : QObject(parent), m_send(send)
{
}

DriveWatcher::~DriveWatcher()
{
    stopThread(true);
}

void DriveWatcher::startDriveWatcher()
{
    if (m_worker)
        return;
    qCDebug(lcWorkspace).noquote() << QStringLiteral("Drive watcher: starting");
    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("DriveWatcher"));
    auto *worker = new InotifyWatcher;
    worker->moveToThread(thread);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    connect(worker, &InotifyWatcher::ready, this, [this, worker] {
        if (worker != m_worker)
            return;
        m_ready = true;
        // A request still pending from before a restart is announced to the new worker.
        if (const auto timestamp = PendingShortcutRequest::current().timestamp)
            post(WatcherMessage::config(*timestamp));
        post(WatcherMessage::watch(m_folders));
        emit workerStarted();
    });
    connect(worker, &InotifyWatcher::watching, this, &DriveWatcher::watching);
    connect(worker, &InotifyWatcher::cannotFollow, this, [this](const QString &root) { followed(root, false); });
    connect(worker, &InotifyWatcher::followingAgain, this, [this](const QString &root) { followed(root, true); });
    // A folder moved away and back was not seen meanwhile.
    connect(worker, &InotifyWatcher::rewatched, this, &DriveWatcher::reread);
    connect(worker, &InotifyWatcher::fileEvent, this, &DriveWatcher::handleWatcherEvent);
    connect(worker, &InotifyWatcher::failed, this, [this, worker](const QString &message) {
        // One restart per worker, however many failures it reports.
        if (worker != m_worker)
            return;
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Drive watcher failed: ") + message;
        restartDriveWatcher();
    });

    m_thread = thread;
    m_worker = worker;
    m_ready = false;
    thread->start();
    QMetaObject::invokeMethod(worker, &InotifyWatcher::start, Qt::QueuedConnection);
}

void DriveWatcher::stopThread(bool wait)
{
    if (m_worker)
        disconnect(m_worker, nullptr, this, nullptr);
    if (m_thread) {
        m_thread->quit();
        if (wait)
            m_thread->wait();
    }
    m_thread = nullptr;
    m_worker = nullptr;
    m_ready = false;
}

void DriveWatcher::followed(const QString &folder, bool wholly)
{
    if (ProjectsPanelState *panel = ProjectsPanelState::current())
        panel->treeModel()->setUnfollowed(folder, !wholly);
    if (wholly) {
        m_told.remove(folder);
        reread(folder); // what was missed meanwhile
        return;
    }
    qCWarning(lcWorkspace).noquote() << QStringLiteral("Drive watcher: changes in ") + folder +
                                            QStringLiteral(" cannot all be followed");
    if (!m_told.contains(folder)) {
        m_told.insert(folder);
        emit cannotFollow(folder);
    }
}

void DriveWatcher::reread(const QString &folder)
{
    if (ProjectsPanelState *panel = ProjectsPanelState::current())
        panel->treeModel()->reloadListedUnder(folder);
}

void DriveWatcher::restartDriveWatcher()
{
    stopThread(false);
    if (m_restartPending)
        return;
    m_restartPending = true;
    QTimer::singleShot(m_restartDelayMs, this, [this] {
        m_restartPending = false;
        startDriveWatcher();
    });
}

void DriveWatcher::post(const WatcherMessage &message)
{
    if (!m_worker || !m_ready)
        return;
    InotifyWatcher *worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, message] { worker->postMessage(message); }, Qt::QueuedConnection);
}

void DriveWatcher::setWatchedFolders(const QStringList &folders)
{
    if (folders == m_folders)
        return;
    m_folders = folders;
    post(WatcherMessage::watch(m_folders));
}

void DriveWatcher::startPendingShortcutRequest(PressedShortCutKeyPurpose purpose, qint64 timestamp)
{
    PendingShortcutRequest &request = PendingShortcutRequest::current();
    request.purpose = purpose;
    request.timestamp = timestamp;
    post(WatcherMessage::config(timestamp));
}

void DriveWatcher::handleWatcherEvent(const WatcherEvent &event)
{
    const QString &path = event.path;
    const int type = event.eventType;
    const qint64 receipt = LocalTime::now().usecsSinceEpoch();
    ProjectsPanelState *panel = ProjectsPanelState::current();
    const bool under = panel && panel->liesUnderMonitoredFolder(path);
    if (under && (type == InotifyWatcher::Create || type == InotifyWatcher::Delete || type == InotifyWatcher::Move)) {
        // The re-listing also drops the rows of a deleted or moved path.
        panel->treeModel()->loadFolderChildren(PathRules::dirName(path));
    }
    if (type == InotifyWatcher::Modify && ExtensionFilter::passesExtensionFilter(path))
        matchPendingRequest(m_send, path, receipt, under);
}
