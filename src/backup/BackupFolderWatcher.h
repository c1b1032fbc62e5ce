#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class QFileSystemWatcher;

// Watches the backups root and its backup folders for "backup.json" being written or removed.
// QFileSystemWatcher is not recursive, so the root and each of its folders are watched one by one.
// The root is watched at once; its folders, thousands after months of use, are listed on a worker
// (at start and whenever the root changes) and taken up in short turns, and a record written
// meanwhile in a folder not yet taken up is reported when it is.
class BackupFolderWatcher : public QObject
{
    Q_OBJECT
public:
    explicit BackupFolderWatcher(QObject *parent = nullptr);

    void start(const QString &root);
    void stop();
    bool isActive() const { return m_watcher != nullptr; }

signals:
    void recordWritten(const QString &jsonPath);
    void recordRemoved(const QString &jsonPath);

private:
    // Lists the root's folders on a worker; one more listing follows when the root changes meanwhile.
    void listRoot();
    void onRootListed(const QStringList &folders);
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
    int m_generation = 0;     // a listing for an earlier start is dropped
    bool m_listed = false;    // the first listing has come
    bool m_listing = false;   // a listing is under way
    bool m_listAgain = false; // the root changed while it was
};
