#include "BenchCommands.h"
#include "BenchSupport.h"
#include "backup/BackupRestore.h"
#include "backup/BackupZipWorker.h"
#include "common/JsonFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <unistd.h>

using namespace BenchSupport;

namespace {
const QString kZipName = QStringLiteral("backup.zip");
// What the program keeps in its backup record, for a later "restore".
const QString kRecordName = QStringLiteral("backup-record.json");

struct Backup
{
    QString zipPath;
    QStringList folders;
    BackupEntryPaths map; // entry key -> original path, in entry order
};

bool runBackup(Report &report, const QStringList &folders, const QString &zipPath, Backup *out)
{
    qint64 inputBytes = 0;
    for (const QString &folder : folders)
        inputBytes += treeSize(folder).bytes;
    report.count("input_bytes", inputBytes, QStringLiteral("bytes"));
    const BackupZipRequest request{folders, zipPath, {}};
    const Measure zipping;
    const BackupZipResult result = BackupZipWorker::zipBackupPaths(request);
    const Sample zipped = zipping.stop();
    if (!result.ok) {
        report.text("error", result.error);
        return false;
    }
    out->zipPath = zipPath;
    out->folders = folders;
    out->map = result.key_id_value_original_path;
    report.count("entries", out->map.size());
    report.count("zip_bytes", result.size, QStringLiteral("bytes"));
    report.phase("backup", zipped);
    return true;
}

bool runRestore(Report &report, const Backup &backup)
{
    QStringList protectedFolders{QStringLiteral("/")};
    if (!realHome().isEmpty())
        protectedFolders.append(realHome());
    const BackupRestoreRequest request{backup.zipPath, backup.map, backup.folders, {}, protectedFolders, {}};
    const Measure restoring;
    const BackupRestoreResult result = BackupRestore::restoreArchive(request);
    const Sample restored = restoring.stop();
    if (!result.ok) {
        report.text("error", result.error);
        return false;
    }
    report.count("restored_entries", backup.map.size());
    report.phase("restore", restored);
    return true;
}
} // namespace

int BenchCommands::backup(Args &args)
{
    Report report(QStringLiteral("backup"));
    const std::optional<QString> out = args.option(QStringLiteral("--out"));
    const QStringList rest = args.positional();
    if (!args.error().isEmpty() || !out || rest.isEmpty())
        return report.fail(args.error().isEmpty() ? QStringLiteral("usage: backup DIR... --out ZIPDIR") : args.error());
    QStringList folders;
    for (const QString &folder : rest) {
        folders.append(absolutePath(folder));
        if (!QFileInfo(folders.last()).isDir())
            return report.fail(QStringLiteral("not a folder: ") + folders.last());
    }
    const QString zipDir = absolutePath(*out);
    if (!QDir().mkpath(zipDir))
        return report.fail(QStringLiteral("cannot create ") + zipDir);
    Backup made;
    if (!runBackup(report, folders, zipDir + QLatin1Char('/') + kZipName, &made))
        return report.finish(false);

    OrderedJson record = OrderedJson::object();
    record["zip_path"] = stdstr(made.zipPath);
    record["allowed_folders"] = OrderedJson::array();
    for (const QString &folder : std::as_const(made.folders))
        record["allowed_folders"].push_back(stdstr(folder));
    // The keys are distinct UUIDs: appended straight to the object's list, since the ordered map's
    // operator[] searches every key before adding one.
    OrderedJson map = OrderedJson::object();
    auto &entries = map.get_ref<OrderedJson::object_t &>();
    entries.reserve(size_t(made.map.size()));
    for (auto it = made.map.cbegin(); it != made.map.cend(); ++it)
        entries.emplace_back(stdstr(it.key()), stdstr(it.value()));
    record["key_id_value_original_path"] = std::move(map);
    QString error;
    if (!JsonFile::write(zipDir + QLatin1Char('/') + kRecordName, record).succeeded(&error))
        return report.fail(error);
    report.text("zip", made.zipPath);
    return report.finish(true);
}

int BenchCommands::restore(Args &args)
{
    Report report(QStringLiteral("restore"));
    const std::optional<QStringList> rest = positionals(args, 1, report);
    if (!rest)
        return Report::failed;
    const JsonFile::ReadResult read =
        JsonFile::read(absolutePath((*rest)[0]) + QLatin1Char('/') + kRecordName, JsonFile::kBackupRecordBytes);
    if (read.status != JsonFile::Status::Parsed)
        return report.fail(QStringLiteral("no backup made by \"backup\" in ") + (*rest)[0]);
    Backup backup;
    try {
        backup.zipPath = qstr(read.json.at("zip_path").get<std::string>());
        for (const auto &folder : read.json.at("allowed_folders"))
            backup.folders.append(qstr(folder.get<std::string>()));
        for (const auto &[key, path] : read.json.at("key_id_value_original_path").items())
            backup.map.insert(qstr(key), qstr(path.get<std::string>()));
    } catch (const std::exception &e) {
        return report.fail(QString::fromUtf8(e.what()));
    }
    report.text("into", backup.folders.join(QStringLiteral(", ")));
    return report.finish(runRestore(report, backup));
}

int BenchCommands::backupRestore(Args &args)
{
    Report report(QStringLiteral("backup-restore"));
    const std::optional<QString> work = args.option(QStringLiteral("--work"));
    const std::optional<QStringList> rest = positionals(args, 1, report);
    if (!rest)
        return Report::failed;
    const QString source = absolutePath((*rest)[0]);
    if (!QFileInfo(source).isDir())
        return report.fail(QStringLiteral("not a folder: ") + source);
    // Restoring empties and refills the backed-up folder, so the round trip runs on a copy.
    QTemporaryDir scratch(work ? absolutePath(*work) + QStringLiteral("/bench-XXXXXX") : QString());
    if (!scratch.isValid())
        return report.fail(QStringLiteral("cannot create a scratch folder"));
    const QString copy = scratch.filePath(QStringLiteral("tree"));
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), source, copy}) != 0)
        return report.fail(QStringLiteral("cannot copy ") + source);
    // The copy's writes reach the disk first, so the measurements do not pay for flushing them.
    ::sync();

    Backup made;
    if (!runBackup(report, {copy}, scratch.filePath(kZipName), &made))
        return report.finish(false);
    if (!runRestore(report, made))
        return report.finish(false);
    QString why;
    const bool same = sameTrees(source, copy, &why);
    report.flag("restored_equals_source", same);
    if (!same)
        report.text("difference", why);
    return report.finish(same);
}
