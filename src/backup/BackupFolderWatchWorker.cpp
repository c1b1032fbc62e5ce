#include "backup/BackupFolderWatchWorker.h"

#include "common/PathRules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {
// What one turn takes up at most: each folder costs a look and one or two watches. Short turns let
// a stop end the worker soon.
constexpr qint64 kTurnMs = 6;
constexpr int kTurnFolders = 150;
// Paths per file system watcher: each looks through all of its paths for every path added.
constexpr int kPathsPerWatcher = 2000;

QString recordIn(const QString &folder)
{
    return folder + QStringLiteral("/backup.json");
}
} // namespace

BackupFolderWatchWorker::BackupFolderWatchWorker(const QString &root, const QDateTime &startedAt)
    : m_root(root), m_startedAt(startedAt)
{
}

void BackupFolderWatchWorker::start()
{
    m_watcher = newWatcher(this);
    m_watcher->addPath(m_root);
    listRoot();
}

void BackupFolderWatchWorker::listRoot()
{
    // Names only, unsorted: the folders are looked at one by one in their turns.
    const QStringList names = QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    QStringList folders;
    folders.reserve(names.size());
    for (const QString &name : names)
        folders.append(PathRules::join(m_root, name));
    if (m_listed) {
        scanRoot(folders);
        return;
    }
    m_listed = true;
    for (const QString &folder : std::as_const(folders)) {
        if (!m_pendingSet.contains(folder)) {
            m_pending.append(folder);
            m_pendingSet.insert(folder);
        }
    }
    takeUpPending();
}

QFileSystemWatcher *BackupFolderWatchWorker::newWatcher(QObject *parent)
{
    auto *watcher = new QFileSystemWatcher(parent);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
        if (path == m_root)
            listRoot();
        else
            checkFolder(path, true);
    });
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &BackupFolderWatchWorker::onFileChanged);
    return watcher;
}

void BackupFolderWatchWorker::watch(const QStringList &paths)
{
    QStringList fresh;
    for (const QString &path : paths) {
        if (!m_watcherOf.contains(path))
            fresh.append(path);
    }
    for (qsizetype at = 0; at < fresh.size();) {
        if (!m_current || m_current->files().size() + m_current->directories().size() >= kPathsPerWatcher)
            m_current = newWatcher(m_watcher);
        const qsizetype room = kPathsPerWatcher - (m_current->files().size() + m_current->directories().size());
        const QStringList part = fresh.mid(at, room);
        for (const QString &path : part)
            m_watcherOf.insert(path, m_current);
        m_current->addPaths(part);
        at += part.size();
    }
}

void BackupFolderWatchWorker::unwatch(const QString &path)
{
    if (QFileSystemWatcher *watcher = m_watcherOf.take(path))
        watcher->removePath(path);
}

void BackupFolderWatchWorker::takeUpPending()
{
    QElapsedTimer turn;
    turn.start();
    QStringList folders;
    while (!m_pending.isEmpty() && turn.elapsed() < kTurnMs && folders.size() < kTurnFolders) {
        const QString folder = m_pending.takeFirst();
        if (!m_pendingSet.remove(folder) || m_hasRecord.contains(folder))
            continue;
        m_hasRecord.insert(folder, false);
        folders.append(folder);
    }
    // Watched first, looked at after: a record written between the look and the watch would
    // otherwise be missed. A record made once its folder is watched comes as a folder change.
    watch(folders);
    QStringList records;
    for (const QString &folder : std::as_const(folders)) {
        const QString record = recordIn(folder);
        if (QFileInfo(record).isFile()) {
            m_hasRecord[folder] = true;
            records.append(record);
        }
    }
    watch(records);
    // Any later write comes from its watch; one before it shows in the record's time.
    for (const QString &record : std::as_const(records)) {
        const QFileInfo info(record);
        if (info.exists() && info.lastModified() >= m_startedAt)
            emit recordWritten(record);
    }
    if (!m_pending.isEmpty())
        QTimer::singleShot(0, this, &BackupFolderWatchWorker::takeUpPending);
}

void BackupFolderWatchWorker::scanRoot(const QStringList &folders)
{
    QHash<QString, bool> gone = m_hasRecord;
    QSet<QString> present;
    for (const QString &folder : folders) {
        gone.remove(folder);
        present.insert(folder);
        // Still to be taken up at its turn.
        if (m_pendingSet.contains(folder))
            continue;
        if (!m_hasRecord.contains(folder)) {
            m_hasRecord.insert(folder, false);
            watch({folder});
            checkFolder(folder, true);
        }
    }
    // A folder removed before its turn needs no watch.
    for (auto it = m_pendingSet.begin(); it != m_pendingSet.end();) {
        if (present.contains(*it))
            ++it;
        else
            it = m_pendingSet.erase(it);
    }
    for (auto it = gone.cbegin(); it != gone.cend(); ++it) {
        m_hasRecord.remove(it.key());
        unwatch(it.key());
        unwatch(recordIn(it.key()));
        if (it.value())
            emit recordRemoved(recordIn(it.key()));
    }
}

void BackupFolderWatchWorker::checkFolder(const QString &folder, bool report)
{
    if (!m_hasRecord.contains(folder))
        return;
    const QString record = recordIn(folder);
    if (QFileInfo(record).isFile()) {
        m_hasRecord[folder] = true;
        // A record replaced by rename is a new file: watch it again.
        if (QFileSystemWatcher *watcher = m_watcherOf.value(record))
            watcher->addPath(record); // its watcher dropped it when the file it watched went
        else
            watch({record});
        if (report)
            emit recordWritten(record);
    } else if (m_hasRecord.value(folder)) {
        m_hasRecord[folder] = false;
        if (report)
            emit recordRemoved(record);
    }
}

void BackupFolderWatchWorker::onFileChanged(const QString &path)
{
    checkFolder(PathRules::dirName(path), true);
}
