#include "backup/BackupFolderWatcher.h"

#include "common/PathRules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

namespace {
// What one turn of the event loop takes up at most: each folder costs a look and one or two
// watches.
constexpr qint64 kTurnMs = 6;
constexpr int kTurnFolders = 150;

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
    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString &path) {
        if (path == m_root)
            scanRoot(true);
        else
            checkFolder(path, true);
    });
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &BackupFolderWatcher::onFileChanged);
    m_watcher->addPath(m_root);
    // A record written from now on, in a folder not taken up yet, is reported when it is taken up.
    m_startedAt = QDateTime::currentDateTimeUtc();
    const QFileInfoList folders = QDir(m_root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : folders) {
        const QString folder = PathRules::join(m_root, info.fileName());
        m_pending.append(folder);
        m_pendingSet.insert(folder);
    }
    takeUpPending();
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
            if (record.lastModified() > m_startedAt)
                emit recordWritten(record.filePath());
        }
    }
    if (!watch.isEmpty())
        m_watcher->addPaths(watch);
    if (!m_pending.isEmpty())
        QTimer::singleShot(0, this, &BackupFolderWatcher::takeUpPending);
}

void BackupFolderWatcher::stop()
{
    delete m_watcher;
    m_watcher = nullptr;
    m_hasRecord.clear();
    m_pending.clear();
    m_pendingSet.clear();
}

void BackupFolderWatcher::scanRoot(bool report)
{
    QHash<QString, bool> gone = m_hasRecord;
    const QFileInfoList folders = QDir(m_root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    QSet<QString> present;
    for (const QFileInfo &info : folders) {
        const QString folder = PathRules::join(m_root, info.fileName());
        gone.remove(folder);
        present.insert(folder);
        // Still to be taken up at its turn.
        if (m_pendingSet.contains(folder))
            continue;
        if (!m_hasRecord.contains(folder)) {
            m_hasRecord.insert(folder, false);
            m_watcher->addPath(folder);
            checkFolder(folder, report);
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
        m_watcher->removePath(it.key());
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
        m_watcher->addPath(record);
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
