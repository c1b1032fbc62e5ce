#include "backup/BackupCreator.h"

#include "backup/BackupPathGuard.h"
#include "backup/BackupPathStore.h"
#include "backup/BackupStore.h"
#include "backup/BackupZipWorker.h"
#include "common/JsonFile.h"
#include "common/LogCategories.h"
#include "common/PathRules.h"
#include "shell/Translate.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
struct ZipOutcome
{
    BackupZipResult result;
    QString recordError; // writing backup.json failed
};

QString checkPaths(const BackupPathOption &option)
{
    for (const QString &folder : option.allowed_folders) {
        if (folder.isEmpty() || !PathRules::isAbsolute(folder))
            return QStringLiteral("Invalid folder path: ") + folder;
        if (!QFileInfo(folder).isDir())
            return QStringLiteral("Folder does not exist: ") + folder;
    }
    for (const QString &file : option.allowed_files) {
        if (file.isEmpty() || !PathRules::isAbsolute(file))
            return QStringLiteral("Invalid file path: ") + file;
        if (!QFileInfo(file).isFile())
            return QStringLiteral("File does not exist: ") + file;
    }
    return {};
}

// "" when the record at `path` parses back as `record`, else what is wrong with it.
QString readBackRecordFile(const BackupZip &record, const QString &path)
{
    const JsonFile::ReadResult read = JsonFile::read(path, JsonFile::kBackupRecordBytes);
    BackupZip back;
    QString error = read.error;
    if (read.status == JsonFile::Status::Parsed && BackupZip::fromJson(read.json, &back, &error) &&
        back.file_path == record.file_path &&
        back.key_id_value_original_path.size() == record.key_id_value_original_path.size())
        return {};
    if (error.isEmpty())
        error = read.status == JsonFile::Status::Parsed ? QStringLiteral("it holds another backup")
                                                        : QStringLiteral("it is empty or missing");
    return QStringLiteral("The record ") + path + QStringLiteral(" does not read back: ") + error;
}

} // namespace

BackupCreator::BackupCreator(BackupStore &store, QObject *parent) : QObject(parent), m_store(store)
{
}

BackupCreator::~BackupCreator()
{
    for (QFuture<void> &zip : m_zipping)
        zip.waitForFinished();
}

void BackupCreator::createBackup(const BackupPathOption &option, const QString &prompt,
                                 std::function<void(const QString &)> done)
{
    BackupStore &store = m_store;
    store.beginOptionBackup(option.id);
    const qint64 optionId = option.id;
    auto finish = [&store, optionId, done](const QString &failure) {
        store.endOptionBackup(optionId);
        if (done)
            done(failure);
    };

    QString failure = checkPaths(option);
    QString root;
    QString folder;
    if (failure.isEmpty())
        root = BackupStore::backupsRootFolder(&failure);
    const QString title = BackupPathGuard::safeTitle(option.title);
    if (failure.isEmpty())
        folder = store.makeBackupFolder(root, title, &failure);
    if (!failure.isEmpty()) {
        // Outcomes always arrive later, never inside the caller's own call.
        QMetaObject::invokeMethod(
            this, [finish, failure] { finish(failure); }, Qt::QueuedConnection);
        return;
    }
    const QString zipName = title + QStringLiteral(".zip");
    const QString zipPath = PathRules::join(folder, zipName);

    auto record = std::make_shared<BackupZip>();
    record->user_label = zipName;
    record->file_name = zipName;
    record->file_path = zipPath;
    record->created_time = LocalTime::now();
    record->is_processing = true;
    record->user_prompt = prompt;
    record->allowed_folders = option.allowed_folders;
    record->allowed_files = option.allowed_files;
    store.addRunningRecord(record);

    const BackupZipRequest request{option.allowed_folders + option.allowed_files, zipPath, root};
    QPointer<BackupStore> progressTarget(&store);
    const BackupZip started = *record;
    const QString recordPath = PathRules::join(folder, QStringLiteral("backup.json"));
    auto work = [request, progressTarget, zipPath, started, recordPath]() {
        // At most a few progress reports per second reach the UI thread, plus the last one.
        QElapsedTimer sinceReport;
        sinceReport.start();
        auto progress = [&](qint64 doneCount, qint64 total) {
            if (doneCount != total && doneCount != 0 && sinceReport.elapsed() < 50)
                return;
            sinceReport.restart();
            QMetaObject::invokeMethod(
                progressTarget.data(),
                [progressTarget, zipPath, doneCount, total]() {
                    if (progressTarget)
                        progressTarget->reportProgress(zipPath, doneCount, total);
                },
                Qt::QueuedConnection);
        };
        ZipOutcome outcome{BackupZipWorker::zipBackupPaths(request, progress), {}};
        // The finished record, with an entry for every file, is encoded and written here, so the
        // UI thread only takes it over; no other record's file is touched.
        if (outcome.result.ok) {
            BackupZip finished = started;
            finished.file_path = outcome.result.zipPath;
            finished.size = outcome.result.size;
            finished.is_processing = false;
            finished.key_id_value_original_path = outcome.result.key_id_value_original_path;
            outcome.recordError = BackupStore::writeRecordFile(finished, recordPath);
            // The backup counts only once its record reads back as written.
            if (outcome.recordError.isEmpty())
                outcome.recordError = readBackRecordFile(finished, recordPath);
        }
        return outcome;
    };
    QFuture<ZipOutcome> zipping = QtConcurrent::run(work);
    m_zipping.removeIf([](const QFuture<void> &zip) { return zip.isFinished(); });
    m_zipping.append(QFuture<void>(zipping));
    zipping.then(this, [&store, record, root, folder, finish](const ZipOutcome &outcome) {
        const BackupZipResult &result = outcome.result;
        record->is_processing = false;
        store.finishRunningRecord(record);
        // A failed backup leaves no folder behind.
        auto dropFolder = [&] {
            QString folderError;
            if (!BackupPathGuard::removeBackupFolder(folder, root, &folderError))
                qCWarning(lcBackup).noquote() << QStringLiteral("Error deleting backup folder: ") + folderError;
        };
        if (!result.ok) {
            store.removeRecord(record);
            dropFolder();
            finish(result.error);
            return;
        }
        if (!outcome.recordError.isEmpty()) {
            store.removeRecord(record);
            dropFolder();
            emit store.backupListChanged();
            finish(QStringLiteral("Error creating backup: ") + outcome.recordError);
            return;
        }
        record->file_path = result.zipPath;
        record->size = result.size;
        record->key_id_value_original_path = result.key_id_value_original_path;
        emit store.backupListChanged();
        finish({});
    });
}

void BackupCreator::runBackupWithFeedback(const QString &prompt, QObject *context, const BackupPathOption &option,
                                          std::function<void()> after)
{
    QPointer<QObject> alive(context);
    createBackup(option, prompt, [this, alive, after](const QString &failure) {
        if (failure.isEmpty())
            emit backupSucceeded(translate(QStringLiteral("Backup completed successfully.")));
        else if (alive)
            emit backupFailed(QStringLiteral("Exception: ") + failure);
        if (after)
            after();
    });
}

void BackupCreator::autoBackupForTab(const QString &prompt, QObject *context, qint64 tabId)
{
    const std::optional<BackupPathOption> option = BackupPathStore::findBackupPathOptionForTab(tabId);
    if (!option)
        return;
    ++m_runningForTab[tabId];
    runBackupWithFeedback(prompt, context, *option, [this, tabId] {
        // The answer waiting for this backup is applied after its outcome was reported.
        if (--m_runningForTab[tabId] > 0)
            return;
        m_runningForTab.remove(tabId);
        const QList<std::function<void()>> waiting = m_waitingForTab.take(tabId);
        for (const auto &then : waiting)
            then();
    });
}

void BackupCreator::whenTabBackupsDone(qint64 tabId, QObject *context, std::function<void()> then)
{
    if (!m_runningForTab.contains(tabId)) {
        then();
        return;
    }
    QPointer<QObject> alive(context);
    m_waitingForTab[tabId].append([alive, then, tabId] {
        if (alive)
            then();
        else
            qCWarning(lcBackup).noquote() << QStringLiteral("Dropped a page message of tab ") + QString::number(tabId) +
                                                 QStringLiteral(": the tab closed before its backup ended");
    });
}

bool BackupCreator::isTabBackupRunning(qint64 tabId) const
{
    return m_runningForTab.contains(tabId);
}

bool BackupCreator::manualBackup(const BackupPathOption &option, QObject *context)
{
    QPointer<QObject> alive(context);
    auto missing = [&](const QString &text, const QString &path) {
        if (alive)
            emit backupFailed(translateWith(text, {{QStringLiteral("%s"), path}}));
        return false;
    };
    for (const QString &folder : option.allowed_folders) {
        if (!QFileInfo(folder).isDir())
            return missing(QStringLiteral("Folder not found: %s"), folder);
    }
    for (const QString &file : option.allowed_files) {
        if (!QFileInfo(file).isFile())
            return missing(QStringLiteral("File not found: %s"), file);
    }
    if (!alive)
        return false;
    runBackupWithFeedback(translate(QStringLiteral("Manual Backup")), context, option);
    return true;
}
