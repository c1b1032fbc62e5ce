#include "backup/BackupFolderWatcher.h"

#include "common/PathRules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>
#include <QtConcurrent>
#include <ctime>

namespace {
// What one turn of the event loop takes up at most: each folder costs a look and one or two
// watches.
constexpr qint64 kTurnMs = 6;
constexpr int kTurnFolders = 150;
// Paths per file system watcher: each looks through all of its paths for every path added.
constexpr int kPathsPerWatcher = 2000;

QString recordIn(const QString &folder)
{
    return folder + QStringLiteral("/backup.json");
}
} // namespace

BackupFolderWatcher::BackupFolderWatcher(QObject *parent) : QObject(parent)
{
}

void BackupFolderWatcher::start(const QString &root)
{
    stop();
    m_root = root;
    m_watcher = newWatcher(this);
    m_watcher->addPath(m_root);
    // A record written from now on, in a folder not taken up yet, is reported when it is taken up.
    // The kernel stamps files from its coarse clock: read from the same clock, a record written
    // after this carries this time or a later one.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    m_startedAt = QDateTime::fromMSecsSinceEpoch(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000, Qt::UTC);
    listRoot();
}

void BackupFolderWatcher::listRoot()
{
    if (m_listing) {
        m_listAgain = true;
        return;
    }
    m_listing = true;
    // Ten thousand folders take tens of milliseconds to list.
    QtConcurrent::run([root = m_root] {
        // Names only, unsorted: the folders are looked at one by one in their turns.
        const QStringList names =
            QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
        QStringList folders;
        folders.reserve(names.size());
        for (const QString &name : names)
            folders.append(PathRules::join(root, name));
        return folders;
    }).then(this, [this, generation = m_generation](const QStringList &folders) {
        if (generation == m_generation)
            onRootListed(folders);
    });
}

void BackupFolderWatcher::onRootListed(const QStringList &folders)
{
    m_listing = false;
    if (!m_listed) {
        m_listed = true;
        for (const QString &folder : folders) {
            if (!m_pendingSet.contains(folder)) {
                m_pending.append(folder);
                m_pendingSet.insert(folder);
            }
        }
        takeUpPending();
    } else {
        scanRoot(folders);
    }
    if (m_listAgain) {
        m_listAgain = false;
        listRoot();
    }
}

QFileSystemWatcher *BackupFolderWatcher::newWatcher(QObject *parent)
{
    auto *watcher = new QFileSystemWatcher(parent);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
        if (path == m_root)
            listRoot();
        else
            checkFolder(path, true);
    });
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &BackupFolderWatcher::onFileChanged);
    return watcher;
}

void BackupFolderWatcher::watch(const QStringList &paths)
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

void BackupFolderWatcher::unwatch(const QString &path)
{
    if (QFileSystemWatcher *watcher = m_watcherOf.take(path))
        watcher->removePath(path);
}

void BackupFolderWatcher::takeUpPending()
{
    if (!m_watcher)
        return;
    QElapsedTimer turn;
    turn.start();
    QStringList watch;
    while (!m_pending.isEmpty() && turn.elapsed() < kTurnMs && watch.size() < 2 * kTurnFolders) {
        const QString folder = m_pending.takeFirst();
        if (!m_pendingSet.remove(folder) || m_hasRecord.contains(folder))
            continue;
        const QFileInfo record(recordIn(folder));
        m_hasRecord.insert(folder, false);
        watch.append(folder);
        if (record.isFile()) {
            m_hasRecord[folder] = true;
            watch.append(record.filePath());
            if (record.lastModified() >= m_startedAt)
                emit recordWritten(record.filePath());
        }
    }
    this->watch(watch);
    if (!m_pending.isEmpty())
        QTimer::singleShot(0, this, &BackupFolderWatcher::takeUpPending);
}

void BackupFolderWatcher::stop()
{
    delete m_watcher; // and the watchers of the folders with it
    m_watcher = nullptr;
    m_current = nullptr;
    m_watcherOf.clear();
    m_hasRecord.clear();
    m_pending.clear();
    m_pendingSet.clear();
    ++m_generation;
    m_listed = false;
    m_listing = false;
    m_listAgain = false;
}

void BackupFolderWatcher::scanRoot(const QStringList &folders)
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

void BackupFolderWatcher::checkFolder(const QString &folder, bool report)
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

void BackupFolderWatcher::onFileChanged(const QString &path)
{
    checkFolder(PathRules::dirName(path), true);
}
