#include "backup/BackupFolderWatcher.h"

#include "common/PathRules.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

namespace {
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
    scanRoot(false);
}

void BackupFolderWatcher::stop()
{
    delete m_watcher;
    m_watcher = nullptr;
    m_hasRecord.clear();
}

void BackupFolderWatcher::scanRoot(bool report)
{
    QHash<QString, bool> gone = m_hasRecord;
    const QFileInfoList folders = QDir(m_root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &info : folders) {
        const QString folder = PathRules::join(m_root, info.fileName());
        gone.remove(folder);
        if (!m_hasRecord.contains(folder)) {
            m_hasRecord.insert(folder, false);
            m_watcher->addPath(folder);
            checkFolder(folder, report);
        }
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
