#pragma once

#include "platform/WatcherMessages.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <optional>

class QSocketNotifier;

// The drive watcher's worker on Linux: recursive inotify watches on the given folders, living in
// its own thread. It talks to the UI thread only through messages (postMessage) and signals that
// carry plain values.
//
// Messages in:  config: forwarding of saves on (or off); creations, deletions and moves are
//               forwarded whatever the config; watch: the folders to watch, recursively.
// Events out:   a normalised path and its event type: 1 create, 2 modify, 4 delete, 8 move.
//
// Linked folders are followed (a linked project folder, linked sub-folders as the tree lists them);
// events come under the path through the link. A link back to a folder watched already is not
// followed, so loops end.
//
// A file counts as modified when it is closed after writing or renamed into place, never while it
// is half written. A move reports the old path, then a create (and for a file a modify) where it
// arrives.
class InotifyWatcher : public QObject
{
    Q_OBJECT
public:
    enum EventType { Create = 1, Modify = 2, Delete = 4, Move = 8 };

    explicit InotifyWatcher(QObject *parent = nullptr);
    ~InotifyWatcher() override;

    // Call from the worker thread (for instance as a queued call).
    Q_INVOKABLE void start();
    void postMessage(const WatcherMessage &message);

    // Between roots going away and the next attempt to watch them again.
    static constexpr int kRewatchDelayMs = 2000;
    // Between a change noticed in a root that is not wholly watched and the next try to watch it.
    static constexpr int kRetryDelayMs = 1000;

    // Tests stand in for the system's watch limit: past `watches` watches (in every worker) a new
    // watch fails as the system fails it at its limit. Negative: the system's own limit only.
    static void setWatchLimitForTesting(int watches);

signals:
    void ready();                              // the worker takes messages now
    void watching(const QStringList &folders); // a "watch" message is in force
    // Changes under `root` can no longer all be seen (the system's watch limit is reached); said
    // once until the root is wholly watched again, then `followingAgain`.
    void cannotFollow(const QString &root);
    void followingAgain(const QString &root);
    // A root that had gone is watched again: what happened to it meanwhile was not seen.
    void rewatched(const QString &root);
    void fileEvent(const WatcherEvent &event);
    void failed(const QString &message);

private:
    void readEvents();
    void setFolders(const QStringList &folders);
    void watchTree(const QString &folder);
    int addWatch(const QString &folder, bool linked = false);
    void unwatchTree(const QString &folder);
    void unwatchLink(const QString &link);
    void rewatchRootLater(const QString &root);
    QString rootOf(const QString &path) const;
    void retryUnfollowedLater(const QString &root);
    void forward(const QString &path, int eventType);

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QHash<int, QString> m_pathOfWatch;
    QHash<QString, int> m_watchOfPath;
    QStringList m_roots;
    QSet<QString> m_rewatchPending;
    std::optional<qint64> m_forwarding;
    bool m_limitLogged = false;
    QSet<QString> m_unfollowed; // roots some folder of which could not be watched
    QSet<QString> m_retryPending;
    int m_limitHits = 0;
};
