#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;

// The backups folder watch itself, living on the watcher's own thread: adding and removing
// thousands of watches, and closing them, takes the kernel hundreds of milliseconds. It watches the
// root and each of its folders (QFileSystemWatcher is not recursive); the folders found at start
// are taken up in short turns, so a stop (deleteLater) waits for one turn at most, and a record
// written meanwhile in a folder not yet taken up is reported when it is. Deleting it lets every
// watch go.
class BackupFolderWatchWorker : public QObject
{
    Q_OBJECT
public:
    // Records last modified at `startedAt` or later are reported when their folder is taken up.
    BackupFolderWatchWorker(const QString &root, const QDateTime &startedAt);

    // Call on the worker's thread.
    void start();

signals:
    void recordWritten(const QString &jsonPath);
    void recordRemoved(const QString &jsonPath);

private:
    // Lists the root's folders; a change of the root while listing comes as one more event.
    void listRoot();
    void scanRoot(const QStringList &folders);
    void checkFolder(const QString &folder, bool report);
    void onFileChanged(const QString &path);
    void takeUpPending();
    QFileSystemWatcher *newWatcher(QObject *parent);
    // Watches spread over several watchers, a few thousand paths each.
    void watch(const QStringList &paths);
    void unwatch(const QString &path);

    QFileSystemWatcher *m_watcher = nullptr; // the root's; it owns the others
    QFileSystemWatcher *m_current = nullptr; // the one new paths go to
    QHash<QString, QFileSystemWatcher *> m_watcherOf;
    QString m_root;
    QHash<QString, bool> m_hasRecord; // watched folder -> whether it held backup.json when last seen
    QStringList m_pending;            // folders found at start, not watched yet
    QSet<QString> m_pendingSet;
    QDateTime m_startedAt;
    bool m_listed = false; // the first listing has been taken
};
