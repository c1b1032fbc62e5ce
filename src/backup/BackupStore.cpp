#include "backup/BackupStore.h"

#include "backup/BackupFolderWatcher.h"
#include "backup/BackupPathGuard.h"
#include "backup/RestoreSwap.h"
#include "common/DataFolder.h"
#include "common/LogCategories.h"
#include "common/PathRules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <optional>

// The content of the record files this store wrote lately, by file. The folder watcher reports
// each of those writes as it would another program's; the read that follows is known as the
// program's own and is not taken as a change. Reached from the writer and reader threads.
struct OwnRecordWrites
{
    static constexpr int kKept = 8;

    void add(const QString &path, const QByteArray &bytes)
    {
        const QMutexLocker lock(&mutex);
        // Kept per file as the watcher names it.
        QList<QByteArray> &list = digests[path];
        list.append(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
        if (list.size() > kKept)
            list.removeFirst();
    }

    // A file holding one of these writes is the program's own, also one that a later save is
    // about to replace; the writes before it are done with.
    bool isOwn(const QString &path, const QByteArray &bytes)
    {
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        const QMutexLocker lock(&mutex);
        auto it = digests.find(path);
        if (it == digests.end())
            return false;
        const qsizetype at = it->indexOf(digest);
        if (at < 0)
            return false;
        it->remove(0, at);
        return true;
    }

    // Counts up when a write of the file starts and when it ends: a read that saw it move, or
    // started while it was odd, may hold the file as it was before the program's own save.
    void stepWrite(const QString &path)
    {
        const QMutexLocker lock(&mutex);
        ++sequence[path];
    }
    quint64 writeSequence(const QString &path)
    {
        const QMutexLocker lock(&mutex);
        return sequence.value(path);
    }

    QMutex mutex;
    QHash<QString, QList<QByteArray>> digests;
    QHash<QString, quint64> sequence;
};

// The folders of backups this process made. The cleanup at a load's start, in a worker, removes
// what a crash left in the backups folder; a folder named here is never such a leftover. A folder
// is named before it is made, and the cleanup judges and removes one under the same lock, so a
// backup started while the cleanup runs keeps its folder.
struct MadeBackupFolders
{
    QMutex mutex;
    QSet<QString> folders;
};

namespace {
struct LoadResult
{
    bool listed = false;
    QString error;
    QList<BackupZip> records;
};

const QString &recordFileName()
{
    static const QString s_name = QStringLiteral("backup.json");
    return s_name;
}

// Missing and blank records are skipped quietly; unusable ones are logged.
bool readRecordFile(const QString &path, const JsonFile::ReadResult &read, BackupZip *out)
{
    if (read.status == JsonFile::Status::Missing || read.status == JsonFile::Status::Blank)
        return false;
    QString error = read.error;
    if (read.status != JsonFile::Status::Parsed || !BackupZip::fromJson(read.json, out, &error)) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Skipping backup record ") + path + QStringLiteral(": ") +
                                             error;
        return false;
    }
    return true;
}

// Whether the record file at `path` is the record of this zip.
bool isRecordOf(const QString &path, const BackupZip &record)
{
    BackupZip stored;
    return readRecordFile(path, JsonFile::read(path, JsonFile::kBackupRecordBytes), &stored) &&
           PathRules::normalize(stored.file_path) == PathRules::normalize(record.file_path);
}

// Runs in a worker: reads every backup folder's record, skipping the ones that cannot be used.
LoadResult readRecords(const QString &root)
{
    LoadResult result;
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        result.error = QStringLiteral("The backups folder is missing: ") + root;
        return result;
    }
    result.listed = true;
    const QFileInfoList folders =
        QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo &folder : folders) {
        BackupZip record;
        const QString path = PathRules::join(folder.filePath(), recordFileName());
        const JsonFile::ReadResult read = JsonFile::read(path, JsonFile::kBackupRecordBytes);
        if (readRecordFile(path, read, &record))
            result.records.append(record);
        else if (read.status != JsonFile::Status::Missing && read.status != JsonFile::Status::Blank)
            JsonFile::tellLeftAsItIs(path, read); // its zip stays; the record is never written over
    }
    return result;
}
} // namespace

BackupStore::BackupStore(QObject *parent)
    : QObject(parent), m_watcher(new BackupFolderWatcher(this)), m_ownWrites(std::make_shared<OwnRecordWrites>()),
      m_madeFolders(std::make_shared<MadeBackupFolders>())
{
    m_recordWriter.setMaxThreadCount(1);
    connect(m_watcher, &BackupFolderWatcher::recordWritten, this, &BackupStore::reloadBackupRecord);
    connect(m_watcher, &BackupFolderWatcher::recordRemoved, this, &BackupStore::onBackupRecordDeleted);
}

QString BackupStore::backupsRootFolder(QString *error)
{
    const QString data = DataFolder::root(error);
    if (data.isEmpty())
        return {};
    const QString root = data + QStringLiteral("/backups");
    if (!QDir().mkpath(root)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder ") + root;
        return {};
    }
    return root;
}

QList<BackupZip> BackupStore::readStoredRecords()
{
    QString error;
    return readRecords(backupsRootFolder(&error)).records;
}

namespace {
// Backup folders without a record that hold nothing or only a half-written zip: what a backup
// that a crash interrupted leaves. Runs in a worker.
void removeUnfinishedBackupFolders(const QString &root, MadeBackupFolders &made)
{
    static const QRegularExpression s_backupFolder(QStringLiteral("^v[0-9]+ "));
    // What an interrupted zip write leaves: the save file's temporary twin of the zip.
    static const QRegularExpression s_partialZip(QStringLiteral("\\.zip\\.[A-Za-z0-9]{6}$"));
    const QFileInfoList folders = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        const QString path = folder.filePath();
        if (folder.isSymLink() || !s_backupFolder.match(folder.fileName()).hasMatch())
            continue;
        const QMutexLocker lock(&made.mutex);
        if (made.folders.contains(path) || QFileInfo::exists(PathRules::join(path, recordFileName())))
            continue;
        const QFileInfoList inside =
            QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        const bool leftover = std::all_of(inside.cbegin(), inside.cend(), [](const QFileInfo &entry) {
            return entry.isFile() && !entry.isSymLink() && s_partialZip.match(entry.fileName()).hasMatch();
        });
        QString error;
        if (leftover && !BackupPathGuard::removeBackupFolder(path, root, &error))
            qCWarning(lcBackup).noquote() << QStringLiteral("Error deleting backup folder: ") + error;
    }
}

// Which of these zips are gone. Runs in a worker.
QList<bool> zipsGone(const QStringList &zipPaths)
{
    QList<bool> gone;
    gone.reserve(zipPaths.size());
    for (const QString &zip : zipPaths)
        gone.append(!QFileInfo(zip).isFile());
    return gone;
}
} // namespace

QString BackupStore::makeBackupFolder(const QString &root, const QString &title, QString *error)
{
    // "v" + N + " " + title, where N starts at the number of records and moves on past folders
    // that exist already, so a new backup never writes into another's folder.
    const QMutexLocker lock(&m_madeFolders->mutex);
    for (qsizetype n = m_backupList.size();; ++n) {
        const QString folder = PathRules::join(root, QLatin1Char('v') + QString::number(n) + QLatin1Char(' ') + title);
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
            continue;
        m_madeFolders->folders.insert(folder);
        if (QDir().mkpath(folder))
            return folder;
        m_madeFolders->folders.remove(folder);
        *error = QStringLiteral("Cannot create the folder ") + folder;
        return {};
    }
}

void BackupStore::loadBackups()
{
    const int generation = ++m_loadGeneration;
    if (!m_loading) {
        m_loading = true;
        emit isLoadingBackupsChanged(true);
    }
    QString error;
    const QString root = backupsRootFolder(&error);
    if (root.isEmpty())
        qCWarning(lcBackup).noquote() << QStringLiteral("Error loading backups: ") + error;
    // A backup that a crash interrupted left its folder without a record; the first load of this
    // process removes such folders before it reads the records, passing over those of backups this
    // process makes. The list stays as it was, and loading, until the worker is done; records
    // whose zip is gone are left out there too.
    const bool removeLeftovers = !root.isEmpty() && !m_leftoversRemoved;
    m_leftoversRemoved = m_leftoversRemoved || removeLeftovers;
    const std::shared_ptr<MadeBackupFolders> made = m_madeFolders;
    QtConcurrent::run([root, removeLeftovers, made] {
        if (removeLeftovers)
            removeUnfinishedBackupFolders(root, *made);
        LoadResult result = readRecords(root);
        QStringList zips;
        zips.reserve(result.records.size());
        for (const BackupZip &record : std::as_const(result.records))
            zips.append(record.file_path);
        const QList<bool> gone = zipsGone(zips);
        QList<BackupZip> kept;
        kept.reserve(result.records.size());
        for (qsizetype i = 0; i < result.records.size(); ++i) {
            if (!gone[i])
                kept.append(std::move(result.records[i]));
        }
        result.records = std::move(kept);
        return result;
    }).then(this, [this, generation](const LoadResult &result) {
        // Only the latest load decides the list.
        if (generation != m_loadGeneration)
            return;
        if (!result.listed) {
            qCWarning(lcBackup).noquote() << QStringLiteral("Error loading backups: ") + result.error;
            adoptLoaded({});
        } else {
            adoptLoaded(result.records);
            // A restore that was killed while staging left its staging beside the backed-up folders.
            if (!m_stagingSwept) {
                m_stagingSwept = true;
                QStringList places;
                for (const BackupZip &record : result.records)
                    places << record.allowed_folders << record.allowed_files;
                QThreadPool::globalInstance()->start([places] { RestoreSwap::removeLeftoverStaging(places); });
            }
        }
        m_loading = false;
        emit isLoadingBackupsChanged(false);
        emit backupListChanged();
    });
}

void BackupStore::adoptLoaded(const QList<BackupZip> &loaded)
{
    QList<BackupZipPtr> list;
    QList<BackupZipPtr> running = m_running;
    for (const BackupZip &record : loaded) {
        if (BackupZipPtr own = runningRecordAt(record.file_path)) {
            if (running.removeOne(own))
                list.append(own);
            continue;
        }
        // Records already held keep their identity.
        auto held = std::find_if(m_backupList.cbegin(), m_backupList.cend(),
                                 [&](const BackupZipPtr &r) { return r->file_path == record.file_path; });
        BackupZipPtr kept =
            held != m_backupList.cend() && !list.contains(*held) ? *held : std::make_shared<BackupZip>();
        *kept = record;
        kept->is_processing = false; // nothing of this process is making it
        list.append(kept);
    }
    // Backups started while the folder was read keep their records, and so do those that ended
    // meanwhile (unless they failed and left the list).
    list.append(running);
    for (const BackupZipPtr &finished : std::as_const(m_finishedDuringLoad)) {
        if (m_backupList.contains(finished) && !list.contains(finished))
            list.append(finished);
    }
    m_finishedDuringLoad.clear();
    m_backupList = list;
}

void BackupStore::pruneBackupsWithoutZip()
{
    // The zips are looked at in a worker, over a copy; only the records found without one leave,
    // whatever joined or left the list meanwhile.
    QList<BackupZipPtr> looked;
    QStringList zips;
    for (const BackupZipPtr &record : std::as_const(m_backupList)) {
        if (!isRunning(record.get())) {
            looked.append(record);
            zips.append(record->file_path);
        }
    }
    QtConcurrent::run(zipsGone, zips).then(this, [this, looked](const QList<bool> &gone) {
        QSet<const BackupZip *> drop;
        for (qsizetype i = 0; i < looked.size(); ++i) {
            if (gone[i] && !isRunning(looked[i].get()))
                drop.insert(looked[i].get());
        }
        const qsizetype before = m_backupList.size();
        m_backupList.removeIf([&drop](const BackupZipPtr &record) { return drop.contains(record.get()); });
        if (m_backupList.size() != before)
            emit backupListChanged();
    });
}

void BackupStore::watchBackupsFolder()
{
    QString error;
    const QString root = backupsRootFolder(&error);
    if (root.isEmpty()) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Error watching backups: ") + error;
        return;
    }
    m_watcher->start(root);
}

void BackupStore::stopWatchingBackupsFolder()
{
    m_watcher->stop();
}

bool BackupStore::isWatchingBackupsFolder() const
{
    return m_watcher->isActive();
}

void BackupStore::reloadBackupRecord(const QString &jsonPath)
{
    // A large backup's record holds an entry for each of thousands of files and takes tens of
    // milliseconds to read: it is read in a worker, and only the latest event of a file counts.
    const int generation = ++m_recordEvents[jsonPath];
    ++m_recordReads;
    const std::shared_ptr<OwnRecordWrites> own = m_ownWrites;
    const QString key = PathRules::normalize(jsonPath);
    QtConcurrent::run([jsonPath, key, own] {
        const quint64 before = own->writeSequence(key);
        const JsonFile::ReadResult read = JsonFile::read(jsonPath, JsonFile::kBackupRecordBytes);
        // The program's own save, or a read that overlapped one: nothing changed from outside.
        if ((before & 1) != 0 || own->writeSequence(key) != before ||
            (read.status == JsonFile::Status::Parsed && own->isOwn(key, read.bytes)))
            return std::optional<BackupZip>();
        BackupZip record;
        return readRecordFile(jsonPath, read, &record) ? std::optional<BackupZip>(record) : std::nullopt;
    }).then(this, [this, jsonPath, key, generation](const std::optional<BackupZip> &read) {
        --m_recordReads;
        // A save asked for on this thread and not done yet makes what was read out of date.
        if (read && m_recordEvents.value(jsonPath) == generation && m_savesInFlight.value(key) == 0)
            adoptReloaded(*read);
    });
}

void BackupStore::adoptReloaded(BackupZip record)
{
    // A running backup's record is its own until it is done; nothing read from disk replaces it.
    if (runningRecordAt(record.file_path))
        return;
    record.is_processing = false;
    // Updated in place, so screens holding the record see the change and keep editing the listed one.
    auto it = std::find_if(m_backupList.begin(), m_backupList.end(),
                           [&](const BackupZipPtr &r) { return r->file_path == record.file_path; });
    if (it != m_backupList.end()) {
        // The watch also reports a record saved in the moment it started: the same record is no change.
        if ((*it)->toJson() == record.toJson())
            return;
        **it = record;
        emit backupRecordChanged(*it);
        return;
    }
    // A read that started before a rename finishes with the old zip path: a record whose zip is
    // gone is not brought back (a load would prune it at once).
    if (!QFileInfo(record.file_path).isFile())
        return;
    m_backupList.append(std::make_shared<BackupZip>(record));
    emit backupListChanged();
}

void BackupStore::onBackupRecordDeleted(const QString &jsonPath)
{
    ++m_recordEvents[jsonPath]; // a read still under way is of a file that is gone
    const QString folder = PathRules::dirName(jsonPath);
    const qsizetype removed = m_backupList.removeIf(
        [&](const BackupZipPtr &r) { return !isRunning(r.get()) && PathRules::dirName(r->file_path) == folder; });
    if (removed > 0)
        emit backupListChanged();
}

bool BackupStore::saveAllBackupRecords(QString *error)
{
    return saveAllBackupRecords(m_backupList, error);
}

QString BackupStore::recordFileOf(const BackupZip &record)
{
    const QString folder = PathRules::dirName(record.file_path);
    const QString root = backupsRootFolder();
    // A record whose zip lies elsewhere is kept in memory only: nothing is written outside the root.
    if (root.isEmpty() || (!BackupPathGuard::isBackupFolder(folder, root) &&
                           PathRules::normalize(folder) != PathRules::normalize(root))) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Not saving the record of ") + record.user_label +
                                             QStringLiteral(": its zip is outside the backups folder");
        return {};
    }
    if (!QFileInfo(folder).isDir()) {
        qCWarning(lcBackup).noquote() << QStringLiteral("No folder for the backup ") + record.user_label;
        return {};
    }
    return PathRules::join(folder, recordFileName());
}

QString BackupStore::writeRecordFile(const BackupZip &record, const QString &path)
{
    return writeRecord(record, path, nullptr);
}

QString BackupStore::writeRecord(const BackupZip &record, const QString &path, OwnRecordWrites *own)
{
    QString error;
    QByteArray bytes;
    try {
        bytes = JsonFile::dump(record.toJson());
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    const QString key = own ? PathRules::normalize(path) : QString();
    const bool tracked = own && error.isEmpty();
    if (tracked) {
        own->add(key, bytes);
        own->stepWrite(key);
    }
    const bool written = error.isEmpty() && JsonFile::writeBytes(path, bytes).succeeded(&error);
    if (tracked)
        own->stepWrite(key);
    if (!written) {
        error = QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + error;
        qCWarning(lcBackup).noquote() << QStringLiteral("Error saving backup records: ") + error;
        return error;
    }
    return {};
}

void BackupStore::saveBackupRecord(const BackupZipPtr &record, QObject *context,
                                   std::function<void(const QString &error)> done)
{
    const QString path = record->is_processing ? QString() : recordFileOf(*record);
    if (path.isEmpty()) {
        if (done)
            QMetaObject::invokeMethod(
                context ? context : this, [done] { done({}); }, Qt::QueuedConnection);
        return;
    }
    // One writer thread keeps the saves of a record in the order they were asked for; the copy is
    // cheap (its map is shared) and the record may change meanwhile.
    const BackupZip copy = *record;
    const std::shared_ptr<OwnRecordWrites> own = m_ownWrites;
    const QString key = PathRules::normalize(path);
    ++m_savesInFlight[key];
    auto written = QtConcurrent::run(&m_recordWriter, [copy, path, own] { return writeRecord(copy, path, own.get()); });
    // A future takes one continuation: the caller's `done` runs in it while its context lives.
    const QPointer<QObject> target(context ? context : this);
    written.then(this, [this, key, target, done](const QString &error) {
        if (--m_savesInFlight[key] <= 0)
            m_savesInFlight.remove(key);
        if (done && target)
            done(error);
    });
}

bool BackupStore::saveAllBackupRecords(const QList<BackupZipPtr> &records, QString *error)
{
    const QList<BackupZipPtr> snapshot = records;
    for (const BackupZipPtr &record : snapshot) {
        if (record->is_processing)
            continue;
        const QString path = recordFileOf(*record);
        if (path.isEmpty())
            continue;
        const QString err = writeRecord(*record, path, m_ownWrites.get());
        if (!err.isEmpty()) {
            if (error)
                *error = err;
            return false;
        }
    }
    return true;
}

bool BackupStore::deleteBackup(const BackupZipPtr &record, QString *error)
{
    QString err;
    const QString root = backupsRootFolder(&err);
    const QString folder = PathRules::dirName(record->file_path);
    // A zip lying directly in the root goes alone, with the root's record file only when that file
    // is its record; the root itself stays.
    const bool inRoot = BackupPathGuard::liesDirectlyIn(record->file_path, root);
    if (!root.isEmpty() && !inRoot && !BackupPathGuard::isBackupFolder(folder, root))
        err = QStringLiteral("Refusing to delete outside the backups folder: ") + record->file_path;
    if (err.isEmpty()) {
        const QString json = PathRules::join(folder, recordFileName());
        QStringList paths{record->file_path};
        if (!inRoot || isRecordOf(json, *record))
            paths.append(json);
        for (const QString &path : std::as_const(paths)) {
            QFile file(path);
            if (QFileInfo(path).isSymLink() || file.exists()) {
                if (!file.remove()) {
                    err = QStringLiteral("Cannot delete ") + path + QStringLiteral(": ") + file.errorString();
                    break;
                }
            }
        }
    }
    if (!err.isEmpty()) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Error deleting backup: ") + err;
        if (error)
            *error = err;
        return false;
    }
    QString folderError;
    if (!inRoot && !BackupPathGuard::removeBackupFolder(folder, root, &folderError))
        qCWarning(lcBackup).noquote() << QStringLiteral("Error deleting backup folder: ") + folderError;
    if (m_backupList.removeAll(record) > 0)
        emit backupListChanged();
    return true;
}

void BackupStore::renameBackup(const BackupZipPtr &record, const QString &name, QObject *context,
                               std::function<void(const QString &message)> done)
{
    auto report = [done](const QString &message) {
        if (done)
            done(message);
    };
    if (!QFileInfo(record->file_path).isFile())
        return report(QStringLiteral("Backup file does not exist"));
    const QString failure = QStringLiteral("Error renaming backup: ");
    if (BackupPathGuard::holdsSeparator(name))
        return report(failure + QStringLiteral("A backup name cannot contain \"/\""));
    const QString fileName = name.toLower().endsWith(QLatin1String(".zip")) ? name : name + QStringLiteral(".zip");
    const QString newPath = PathRules::join(PathRules::dirName(record->file_path), fileName);
    if (newPath != record->file_path) {
        if (QFileInfo::exists(newPath) || QFileInfo(newPath).isSymLink())
            return report(QStringLiteral("A backup with this name already exists"));
        QFile zip(record->file_path);
        if (!zip.rename(newPath))
            return report(failure + zip.errorString());
    }
    record->user_label = name;
    record->file_path = newPath;
    emit backupRecordChanged(record);
    saveBackupRecord(record, context, [report, failure](const QString &error) {
        report(error.isEmpty() ? QString() : failure + error);
    });
}

void BackupStore::toggleCollected(const BackupZipPtr &record, QObject *context,
                                  std::function<void(const QString &error)> done)
{
    record->collected = !record->collected;
    emit backupRecordChanged(record);
    saveBackupRecord(record, context, std::move(done));
}

QList<BackupZipPtr> BackupStore::recordsInScope(bool isNonCollectedScope) const
{
    QList<BackupZipPtr> scope;
    for (const BackupZipPtr &record : m_backupList) {
        if (BackupZip::isInBackupScope(*record, isNonCollectedScope))
            scope.append(record);
    }
    return scope;
}

QString BackupStore::deleteBackupsInScope(bool isNonCollectedScope)
{
    for (const BackupZipPtr &record : recordsInScope(isNonCollectedScope)) {
        QString error;
        if (!deleteBackup(record, &error))
            return QStringLiteral("Error deleting backups: ") + error;
    }
    emit backupListChanged();
    return {};
}

QString BackupStore::keepLatestBackupsInScope(bool isNonCollectedScope, qint64 keep)
{
    QList<BackupZipPtr> scope = recordsInScope(isNonCollectedScope);
    std::stable_sort(scope.begin(), scope.end(), [](const BackupZipPtr &a, const BackupZipPtr &b) {
        return BackupZip::compareBackupsNewestFirst(*a, *b) < 0;
    });
    for (qsizetype i = std::max<qint64>(keep, 0); i < scope.size(); ++i) {
        QString error;
        if (!deleteBackup(scope.at(i), &error))
            return QStringLiteral("Error deleting backups: ") + error;
    }
    emit backupListChanged();
    return {};
}

QSet<qint64> BackupStore::processingBackupOptionIds() const
{
    QSet<qint64> ids;
    for (auto it = m_runningByOption.cbegin(); it != m_runningByOption.cend(); ++it)
        ids.insert(it.key());
    return ids;
}

bool BackupStore::isAnyBackupProcessing() const
{
    return std::any_of(m_backupList.cbegin(), m_backupList.cend(),
                       [](const BackupZipPtr &r) { return r->is_processing; });
}

void BackupStore::beginOptionBackup(qint64 optionId)
{
    ++m_runningByOption[optionId];
    emit processingBackupOptionIdsChanged();
}

void BackupStore::endOptionBackup(qint64 optionId)
{
    if (--m_runningByOption[optionId] <= 0)
        m_runningByOption.remove(optionId);
    emit processingBackupOptionIdsChanged();
}

void BackupStore::addRunningRecord(const BackupZipPtr &record)
{
    m_running.append(record);
    m_backupList.append(record);
    emit backupListChanged();
}

void BackupStore::finishRunningRecord(const BackupZipPtr &record)
{
    m_running.removeOne(record);
    if (m_loading)
        m_finishedDuringLoad.append(record);
}

void BackupStore::removeRecord(const BackupZipPtr &record)
{
    if (m_backupList.removeAll(record) > 0)
        emit backupListChanged();
}

void BackupStore::reportProgress(const QString &zipPath, qint64 done, qint64 total)
{
    emit backupProgress(zipPath, done, total);
}

bool BackupStore::isRunning(const BackupZip *record) const
{
    return std::any_of(m_running.cbegin(), m_running.cend(), [&](const BackupZipPtr &r) { return r.get() == record; });
}

BackupZipPtr BackupStore::runningRecordAt(const QString &zipPath) const
{
    for (const BackupZipPtr &r : m_running) {
        if (r->file_path == zipPath)
            return r;
    }
    return {};
}
