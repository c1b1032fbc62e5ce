#include "platform/InotifyWatcher.h"

#include "common/LogCategories.h"
#include "common/PathRules.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Links are followed: a project folder may be a link, and the tree lists linked sub-folders.
constexpr uint32_t kMask = IN_CREATE | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF |
                           IN_DELETE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

bool isSameOrUnder(const QString &path, const QString &folder)
{
    return path == folder || PathRules::isUnder(path, folder);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::atomic<int> s_watchLimit{-1};
std::atomic<int> s_watchCount{0};

} // namespace

InotifyWatcher::InotifyWatcher(QObject *parent) : QObject(parent)
{
}

InotifyWatcher::~InotifyWatcher()
{
    s_watchCount -= int(m_pathOfWatch.size());
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void InotifyWatcher::setWatchLimitForTesting(int watches)
{
    s_watchLimit = watches;
}

void InotifyWatcher::start()
{
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        emit failed(QStringLiteral("inotify_init1: ") + errnoText(errno));
        return;
    }
    m_notifier = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InotifyWatcher::readEvents);
    emit ready();
}

void InotifyWatcher::postMessage(const WatcherMessage &message)
{
    switch (message.type) {
    case WatcherMessage::Type::config:
        m_forwarding = message.timestamp;
        break;
    case WatcherMessage::Type::watch:
        setFolders(message.folders);
        break;
    }
}

void InotifyWatcher::setFolders(const QStringList &folders)
{
    QStringList roots;
    for (const QString &f : folders) {
        const QString n = PathRules::normalize(f);
        if (!n.isEmpty() && !roots.contains(n))
            roots.append(n);
    }
    m_roots = roots;
    for (auto it = m_unfollowed.begin(); it != m_unfollowed.end();)
        it = roots.contains(*it) ? std::next(it) : m_unfollowed.erase(it);
    if (m_fd < 0)
        return;
    const QStringList watched = m_watchOfPath.keys();
    for (const QString &path : watched) {
        const bool covered =
            std::any_of(roots.cbegin(), roots.cend(), [&](const QString &r) { return isSameOrUnder(path, r); });
        if (!covered) {
            inotify_rm_watch(m_fd, m_watchOfPath.value(path));
            if (m_pathOfWatch.remove(m_watchOfPath.take(path)))
                --s_watchCount;
        }
    }
    for (const QString &root : roots) {
        if (!m_watchOfPath.contains(root))
            watchTree(root);
    }
    emit watching(roots);
}

int InotifyWatcher::addWatch(const QString &folder, bool linked)
{
    // Watches are kept under the path the project knows; inotify reports the folder it resolves to.
    const int limit = s_watchLimit;
    const bool overLimit = limit >= 0 && !m_watchOfPath.contains(folder) && s_watchCount >= limit;
    const int wd = overLimit ? -1 : inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kMask);
    if (wd < 0) {
        if (overLimit || errno == ENOSPC) {
            if (!m_limitLogged) {
                m_limitLogged = true;
                qCWarning(lcPlatform).noquote()
                    << QStringLiteral("Drive watcher: the inotify watch limit is reached at ") + folder;
            }
            // Its changes would be missed without a word: the tree is told, and the watch is tried
            // again when a change of that root is seen.
            ++m_limitHits;
            const QString root = rootOf(folder);
            if (!root.isEmpty() && !m_unfollowed.contains(root)) {
                m_unfollowed.insert(root);
                emit cannotFollow(root);
            }
        }
        return -1;
    }
    if (!m_pathOfWatch.contains(wd))
        ++s_watchCount;
    const QString old = m_pathOfWatch.value(wd);
    if (!old.isEmpty() && old != folder) {
        // A link to a folder watched already (a loop back up the tree, or the same folder twice)
        // is not followed: each folder is watched under one path.
        if (linked)
            return -1;
        // The same folder reached by a new path (moved back, say) keeps its watch descriptor.
        m_watchOfPath.remove(old);
    }
    m_pathOfWatch.insert(wd, folder);
    m_watchOfPath.insert(folder, wd);
    return wd;
}

void InotifyWatcher::watchTree(const QString &folder)
{
    const bool linked = !m_roots.contains(folder) && QFileInfo(folder).isSymLink();
    if (addWatch(folder, linked) < 0) {
        if (m_roots.contains(folder))
            rewatchRootLater(folder);
        return;
    }
    QStringList pending{folder};
    while (!pending.isEmpty()) {
        QDirIterator it(pending.takeLast(), QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        while (it.hasNext()) {
            const QString sub = PathRules::normalize(it.next());
            if (addWatch(sub, it.fileInfo().isSymLink()) >= 0)
                pending.append(sub);
        }
    }
}

void InotifyWatcher::unwatchTree(const QString &folder)
{
    const QStringList watched = m_watchOfPath.keys();
    for (const QString &path : watched) {
        if (isSameOrUnder(path, folder)) {
            inotify_rm_watch(m_fd, m_watchOfPath.value(path));
            if (m_pathOfWatch.remove(m_watchOfPath.take(path)))
                --s_watchCount;
        }
    }
}

void InotifyWatcher::unwatchLink(const QString &link)
{
    unwatchTree(link);
    if (m_roots.contains(link))
        rewatchRootLater(link);
}

void InotifyWatcher::rewatchRootLater(const QString &root)
{
    if (m_rewatchPending.contains(root))
        return;
    m_rewatchPending.insert(root);
    QTimer::singleShot(kRewatchDelayMs, this, [this, root] {
        m_rewatchPending.remove(root);
        if (!m_roots.contains(root) || m_watchOfPath.contains(root))
            return;
        if (!QFileInfo(root).isDir()) {
            rewatchRootLater(root);
            return;
        }
        watchTree(root);
        if (m_watchOfPath.contains(root))
            emit rewatched(root);
    });
}

QString InotifyWatcher::rootOf(const QString &path) const
{
    for (const QString &root : m_roots) {
        if (isSameOrUnder(path, root))
            return root;
    }
    return QString();
}

void InotifyWatcher::retryUnfollowedLater(const QString &root)
{
    if (m_retryPending.contains(root))
        return;
    m_retryPending.insert(root);
    // Many changes in a row lead to one walk of the tree.
    QTimer::singleShot(kRetryDelayMs, this, [this, root] {
        m_retryPending.remove(root);
        if (!m_unfollowed.contains(root) || !m_roots.contains(root))
            return;
        const int missed = m_limitHits;
        watchTree(root);
        if (m_limitHits != missed) // said already; the next change tries again
            return;
        m_unfollowed.remove(root);
        emit followingAgain(root);
    });
}

void InotifyWatcher::forward(const QString &path, int eventType)
{
    // The tree follows creations, deletions and moves from the start; saves matter only to a
    // hotkey request, so they wait for the first config.
    if (!m_forwarding && eventType == Modify)
        return;
    emit fileEvent({PathRules::normalize(path), eventType});
}

void InotifyWatcher::readEvents()
{
    if (m_fd < 0)
        return;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return;
            const int error = errno;
            m_notifier->setEnabled(false);
            emit failed(QStringLiteral("read: ") + errnoText(error));
            return;
        }
        if (n == 0)
            return;
        for (const char *p = buffer; p < buffer + n;) {
            const auto *ev = reinterpret_cast<const inotify_event *>(p);
            p += sizeof(inotify_event) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                qCWarning(lcPlatform).noquote() << QStringLiteral("Drive watcher: events were lost (queue overflow)");
                continue;
            }
            const QString dir = m_pathOfWatch.value(ev->wd);
            if (ev->mask & IN_IGNORED) {
                if (!dir.isEmpty()) {
                    if (m_pathOfWatch.remove(ev->wd))
                        --s_watchCount;
                    if (m_watchOfPath.value(dir) == ev->wd)
                        m_watchOfPath.remove(dir);
                    if (m_roots.contains(dir))
                        rewatchRootLater(dir);
                }
                continue;
            }
            if (dir.isEmpty())
                continue;
            if (!m_unfollowed.isEmpty()) {
                const QString root = rootOf(dir);
                if (m_unfollowed.contains(root))
                    retryUnfollowedLater(root);
            }
            if (ev->len == 0) {
                // A watched root moved away: its path no longer names it. Drop it; it is watched
                // again once a folder of that name exists.
                if ((ev->mask & IN_MOVE_SELF) && m_roots.contains(dir)) {
                    unwatchTree(dir);
                    rewatchRootLater(dir);
                }
                continue;
            }
            const QString path = PathRules::join(dir, QFile::decodeName(ev->name));
            bool isDir = ev->mask & IN_ISDIR;
            if (!isDir && (ev->mask & (IN_CREATE | IN_MOVED_TO))) {
                // A link to a folder arrives as a file; it is followed like a folder.
                const QFileInfo info(path);
                isDir = info.isSymLink() && info.isDir();
            }
            // A new folder is watched before it is reported, so whoever acts on the report (the
            // tree, a test) sees what is written into it next.
            if (ev->mask & IN_CREATE) {
                if (isDir)
                    watchTree(path);
                forward(path, Create);
            }
            if (ev->mask & IN_CLOSE_WRITE)
                forward(path, Modify);
            // A followed link that goes leaves its folder alive elsewhere: no watch ends by itself.
            const bool followedLink = !(ev->mask & IN_ISDIR) && m_watchOfPath.contains(path);
            if (ev->mask & IN_DELETE) {
                forward(path, Delete);
                if (followedLink)
                    unwatchLink(path);
            }
            if (ev->mask & IN_MOVED_FROM) {
                forward(path, Move);
                if (followedLink)
                    unwatchLink(path);
                else if (isDir)
                    unwatchTree(path);
            }
            if (ev->mask & IN_MOVED_TO) {
                if (isDir)
                    watchTree(path);
                forward(path, Create);
                if (!isDir)
                    forward(path, Modify); // an editor's save by rename
            }
        }
    }
}
