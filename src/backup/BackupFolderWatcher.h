#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QFileSystemWatcher;

// Watches the backups root and its backup folders for "backup.json" being written or removed.
// QFileSystemWatcher is not recursive, so the root and each of its folders are watched one by one.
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
    void scanRoot(bool report);
    void checkFolder(const QString &folder, bool report);
    void onFileChanged(const QString &path);

    QFileSystemWatcher *m_watcher = nullptr;
    QString m_root;
    QHash<QString, bool> m_hasRecord; // watched folder -> whether it held backup.json when last seen
};
