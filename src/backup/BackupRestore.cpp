#include "backup/BackupRestore.h"

#include "backup/BackupZipErrors.h"
#include "backup/NativeName.h"

#include "backup/BackupStore.h"
#include "backup/RestoreSwap.h"
#include "common/DataFolder.h"
#include "common/LogCategories.h"
#include "common/PathGuard.h"
#include "common/PathRules.h"
#include "shell/Translate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QUuid>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
BackupRestoreResult outcome(const FileResult &result, bool missing = false)
{
    BackupRestoreResult out;
    static_cast<FileResult &>(out) = result;
    out.missing = missing;
    return out;
}

BackupRestoreResult outcome(const QString &error)
{
    return outcome(FileResult::failure(error));
}

// The key of an entry is the text after its last underscore; names without one belong to no backup.
QString entryKey(QString name)
{
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'));
    return underscore < 0 ? QString() : name.mid(underscore + 1);
}

// An archive without entries is only its end record; the unzip library refuses to open it.
bool isEmptyArchive(const QString &path)
{
    QFile file(path);
    if (file.size() != 22 || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.startsWith(QByteArrayLiteral("PK\x05\x06")) && bytes.mid(4).count('\0') == 18;
}

// Where a damaged entry's file came from, as the user knows it; the entry's own name only for an
// entry that belongs to no file of the backup.
QString entryPlace(const QString &name, const BackupEntryPaths &files)
{
    return files.value(entryKey(name), name);
}

// A damaged archive is told at the user's file of the entry that failed, or at the archive itself
// where no entry is to blame, with what is wrong.
FileResult damagedAt(const QString &place, const QString &why)
{
    return FileResult::failure(QStringLiteral("The backup archive is damaged at ") + place + QStringLiteral(": ") +
                               why);
}

class Archive
{
public:
    Archive(const QString &path, const BackupEntryPaths &files)
        : m_path(path), m_files(files), m_zip(path), m_empty(isEmptyArchive(path))
    {
    }

    bool open(FileResult *error)
    {
        if (m_empty)
            return true;
        if (m_zip.open(QuaZip::mdUnzip))
            return true;
        *error = damagedAt(m_path, BackupZipErrors::reason(m_zip.getZipError()));
        return false;
    }

    int entryCount() { return m_empty ? 0 : m_zip.getEntriesCount(); }

    // Calls `visit(name, info, file)` for the entries numbered `from` up to `to` (every entry by
    // default) in archive order; `file` is open for reading.
    bool forEach(const std::function<bool(const QString &, const QuaZipFileInfo64 &, QuaZipFile &)> &visit,
                 FileResult *error, qsizetype from = 0, qsizetype to = -1)
    {
        if (m_empty)
            return true;
        qsizetype index = 0;
        for (bool more = m_zip.goToFirstFile(); more && (to < 0 || index < to); more = m_zip.goToNextFile()) {
            if (index++ < from)
                continue;
            QuaZipFile file(&m_zip);
            QuaZipFileInfo64 info;
            if (!m_zip.getCurrentFileInfo(&info)) {
                *error = damagedAt(m_path, BackupZipErrors::reason(m_zip.getZipError()));
                return false;
            }
            const QString &name = info.name;
            if (!file.open(QIODevice::ReadOnly)) {
                *error = damagedAt(entryPlace(name, m_files), BackupZipErrors::reason(file.getZipError()));
                return false;
            }
            if (!visit(name, info, file))
                return false;
        }
        if (m_zip.getZipError() != UNZ_OK) {
            *error = damagedAt(m_path, BackupZipErrors::reason(m_zip.getZipError()));
            return false;
        }
        return true;
    }

private:
    QString m_path;
    const BackupEntryPaths &m_files;
    QuaZip m_zip;
    bool m_empty;
};

// What reading an entry found: its bytes up to the size the archive records for it, and whether
// it holds more than that.
struct EntryBytes
{
    qint64 read = 0;
    bool longer = false;
    bool stopped = false; // `take` said stop
};

// Reads an entry no further than the size its archive records for it, plus one byte that tells an
// entry longer than recorded: a small archive may inflate far past what it claims.
EntryBytes readAsRecorded(QuaZipFile &entry, qint64 recorded, const std::function<bool(const QByteArray &)> &take)
{
    EntryBytes got;
    while (got.read <= recorded) {
        const QByteArray chunk = entry.read(std::min<qint64>(1 << 20, recorded - got.read + 1));
        if (chunk.isEmpty())
            break;
        if (got.read + chunk.size() > recorded) {
            got.longer = true;
            break;
        }
        got.read += chunk.size();
        if (!take(chunk)) {
            got.stopped = true;
            break;
        }
    }
    return got;
}

// Why an entry does not hold the size recorded for it; "" when it does.
QString sizeMismatch(const EntryBytes &got, qint64 recorded)
{
    if (got.longer)
        return QStringLiteral("it holds more than the ") + QString::number(recorded) +
               QStringLiteral(" bytes recorded for it");
    if (got.read != recorded)
        return QStringLiteral("it holds ") + QString::number(got.read) + QStringLiteral(" of ") +
               QString::number(recorded) + QStringLiteral(" bytes");
    return {};
}

// Reads an entry to its recorded end: closing it then checks the CRC. Errors name `place`, the
// entry's file.
bool verifyEntry(const QString &place, QuaZipFile &file, qint64 recorded, FileResult *error)
{
    const EntryBytes got = readAsRecorded(file, recorded, [](const QByteArray &) { return true; });
    file.close();
    QString why = got.longer ? sizeMismatch(got, recorded) : QString();
    if (why.isEmpty() && file.getZipError() != UNZ_OK)
        why = BackupZipErrors::reason(file.getZipError());
    if (why.isEmpty())
        why = sizeMismatch(got, recorded);
    if (!why.isEmpty()) {
        *error = damagedAt(place, why);
        return false;
    }
    return true;
}

// One thread's share of an archive: consecutive entries, read by a reader of its own.
struct Part
{
    qsizetype from = 0;
    qsizetype to = -1;                        // -1: to the end of the list, wherever the directory ends
    QSet<QString> found;                      // the recorded entries met (checking)
    QSet<QString> links;                      // the targets stored as links (checking)
    QSet<QString> folders;                    // the folders made and checked (writing)
    FileResult error = FileResult::success(); // until an entry goes wrong
};

// A backup of thousands of files is read twice, checked whole and then written: both passes share
// the archive out among threads. `visit` gets each entry of a part in archive order and returns
// false (with the part's error set) to stop that part. The parts come back in archive order.
QList<Part> visitInParts(
    const QString &zipPath, const BackupEntryPaths &files, int entries,
    const std::function<bool(const QString &name, const QuaZipFileInfo64 &info, QuaZipFile &file, Part &part)> &visit)
{
    const int count = std::clamp(entries / 128, 1, std::max(1, QThread::idealThreadCount()));
    QList<Part> parts(count);
    for (int p = 0; p < count; ++p) {
        parts[p].from = qsizetype(entries) * p / count;
        parts[p].to = p + 1 < count ? qsizetype(entries) * (p + 1) / count : -1;
    }
    QtConcurrent::blockingMap(parts, [&zipPath, &files, &visit](Part &part) {
        Archive archive(zipPath, files);
        if (!archive.open(&part.error))
            return;
        archive.forEach([&](const QString &name, const QuaZipFileInfo64 &info,
                            QuaZipFile &file) { return visit(name, info, file, part); },
                        &part.error, part.from, part.to);
    });
    return parts;
}

// The failure nearest the start of the archive; a success when there is none.
FileResult firstError(const QList<Part> &parts)
{
    for (const Part &part : parts) {
        if (!part.error)
            return part.error;
    }
    return FileResult::success();
}

struct Targets
{
    QStringList folders; // outermost first: a recorded folder inside another is part of it
    QStringList files;

    Targets(const QStringList &recordedFolders, const QStringList &recordedFiles) : files(recordedFiles)
    {
        for (const QString &folder : recordedFolders) {
            const bool inside = std::any_of(recordedFolders.cbegin(), recordedFolders.cend(), [&](const QString &o) {
                return PathRules::isUnder(PathRules::normalize(folder), PathRules::normalize(o));
            });
            if (!inside && !std::any_of(folders.cbegin(), folders.cend(), [&](const QString &f) {
                    return PathRules::normalize(f) == PathRules::normalize(folder);
                }))
                folders.append(folder);
        }
    }

    // The recorded folder holding `path`; "" for a recorded single file.
    QString folderOf(const QString &path) const
    {
        for (const QString &folder : folders) {
            if (PathRules::isUnder(path, folder))
                return folder;
        }
        return {};
    }

    bool allows(const QString &path) const
    {
        if (!PathRules::isAbsolute(path) || PathRules::hasDotSegment(path))
            return false;
        for (const QString &file : files) {
            if (PathRules::normalize(file) == PathRules::normalize(path))
                return true;
        }
        return !folderOf(path).isEmpty();
    }
};

// The mode and type an entry was stored with; 0 when the archive kept none.
quint32 entryMode(const QuaZipFileInfo64 &info)
{
    return info.externalAttr >> 16;
}

bool isLinkEntry(const QuaZipFileInfo64 &info)
{
    return S_ISLNK(entryMode(info));
}

struct Plan
{
    explicit Plan(const QString &kept) : swap(kept) {}

    RestoreSwap swap;
    QHash<QString, qsizetype> stageOfFolder; // recorded folder -> stage
    QHash<QString, qsizetype> stageOfFile;   // normalised recorded file -> stage

    // Where an entry for `target` is written, "" when it has none.
    QString stagedPath(const Targets &targets, const QString &target, QString *recordedFolder) const
    {
        *recordedFolder = targets.folderOf(target);
        if (!recordedFolder->isEmpty()) {
            const RestoreStage &stage = swap.stages.at(stageOfFolder.value(*recordedFolder));
            return PathRules::join(stage.staged, PathRules::relative(target, *recordedFolder));
        }
        const auto file = stageOfFile.constFind(PathRules::normalize(target));
        return file == stageOfFile.cend() ? QString() : swap.stages.at(*file).staged;
    }
};

// Undoes the escapes of a mount table's paths ("\040" for a space).
QByteArray unescapeMountPath(const QByteArray &field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size() && field.mid(i + 1, 3).toInt(nullptr, 8) > 0) {
            out += char(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            out += field.at(i);
        }
    }
    return out;
}

// Whether the system's mount table names `folder` as a mount point: a bind mount on the same file
// system looks like any folder to stat.
bool isInMountTable(const QString &folder)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QString real = QFileInfo(folder).canonicalFilePath();
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() > 4 && QFile::decodeName(unescapeMountPath(fields.at(4))) == real)
            return true;
    }
    return false;
}

// A mounted folder cannot be renamed away: its parent lies on another file system, or the mount
// table names it.
bool isMountPoint(const QString &folder)
{
    struct stat own;
    struct stat parent;
    if (::lstat(QFile::encodeName(folder).constData(), &own) != 0 ||
        ::lstat(QFile::encodeName(PathRules::dirName(folder)).constData(), &parent) != 0)
        return false;
    return own.st_dev != parent.st_dev || own.st_ino == parent.st_ino || isInMountTable(folder);
}

// Where each recorded folder and file is rebuilt before it is swapped in. A folder is staged beside
// itself (same file system, so the swap is a rename); a folder that must never be moved away
// ("/", the home or data folder, a folder holding the data folder) is staged inside itself and its
// files are moved in one by one, leaving what the backup does not hold. The staging folders are
// recorded before the first is made.
bool makeStaging(const Targets &targets, const QStringList &protectedFolders, const QString &kept, Plan *plan,
                 FileResult *error)
{
    for (const QString &folder : targets.folders) {
        RestoreStage stage;
        stage.isFolder = true;
        // A recorded folder reached through a link is rebuilt where it really is.
        const QFileInfo info(folder);
        stage.target = info.isSymLink() && info.isDir() ? info.canonicalFilePath() : folder;
        stage.existed = QFileInfo(stage.target).isDir();
        // The same rule a start proves a record's stages by.
        const bool isProtectedFolder = RestoreSwapRecord::mergesInto(stage.target, protectedFolders, {});
        stage.merge = stage.existed && RestoreSwapRecord::mergesInto(stage.target, protectedFolders, kept);
        stage.emptyFirst = stage.merge && !isProtectedFolder;
        if (stage.existed && !stage.merge && isMountPoint(stage.target)) {
            *error = FileResult::failure(QStringLiteral("Cannot replace ") + stage.target +
                                             QStringLiteral(", which is a mount point"),
                                         EBUSY, QFileDevice::RenameError);
            return false;
        }
        const QString parent = PathRules::dirName(stage.target);
        if (!stage.merge && !QDir().mkpath(parent)) {
            *error = FileResult::failure(QStringLiteral("Cannot create the folder ") + parent);
            return false;
        }
        stage.staged = RestoreSwapRecord::stagingPath(stage.target, stage.merge);
        plan->stageOfFolder.insert(folder, plan->swap.stages.size());
        plan->swap.stages.append(stage);
    }
    for (const QString &file : targets.files) {
        if (!targets.folderOf(file).isEmpty() || plan->stageOfFile.contains(PathRules::normalize(file)))
            continue;
        RestoreStage stage;
        stage.target = file;
        stage.existed = QFileInfo::exists(file) || QFileInfo(file).isSymLink();
        const QString parent = PathRules::dirName(file);
        if (!QDir().mkpath(parent)) {
            *error = FileResult::failure(QStringLiteral("Cannot create the folder ") + parent);
            return false;
        }
        stage.staged = RestoreSwapRecord::stagingPath(file, false);
        plan->stageOfFile.insert(PathRules::normalize(file), plan->swap.stages.size());
        plan->swap.stages.append(stage);
    }
    if (const FileResult recorded = plan->swap.recordStaging(); !recorded) {
        *error = recorded;
        return false;
    }
    for (const RestoreStage &stage : std::as_const(plan->swap.stages)) {
        if (stage.isFolder && ::mkdir(QFile::encodeName(stage.staged).constData(), 0700) != 0) {
            *error = FileResult::failure(QStringLiteral("Cannot create the folder ") + stage.staged, errno,
                                         QFileDevice::WriteError);
            return false;
        }
    }
    return true;
}

// Copies the entry into `out`, no further than its recorded size; closing the entry checks its CRC.
bool copyEntry(QuaZipFile &entry, qint64 recorded, QFileDevice &out, OsError *error)
{
    const EntryBytes got = readAsRecorded(entry, recorded, [&out, error](const QByteArray &chunk) {
        errno = 0;
        if (out.write(chunk) == chunk.size())
            return true;
        // The system's reason (a full disk, a file size limit), which the device does not keep.
        *error = errno != 0 ? OsError::fromErrno(errno, QFileDevice::WriteError) : OsError::fromFile(out, 0);
        return false;
    });
    if (got.stopped)
        return false;
    entry.close();
    if (entry.getZipError() != UNZ_OK || got.longer || got.read != recorded) {
        *error = {0, QFileDevice::ReadError, QStringLiteral("the backup archive is damaged")};
        return false;
    }
    return true;
}

// Writes one entry into the staging tree: a file with its mode, or a link as the same link. Staged
// files are new, so they are created exclusively (never through a link) and without the flush to
// disk an atomic save does for every file: restoring thousands of files stays near unzip's speed.
// Errors name `target`, the path the user knows, not its staged twin.
bool stageEntry(QuaZipFile &entry, const QuaZipFileInfo64 &info, const QString &staged, const QString &target,
                const QString &stagingRoot, QSet<QString> *readyFolders, FileResult *error)
{
    const QString folder = PathRules::dirName(staged);
    if (!readyFolders->contains(folder)) {
        if (!RestoreSwap::makeFolderInside(folder, stagingRoot, error))
            return false;
        readyFolders->insert(folder);
    }
    const QByteArray native = NativeName::encode(staged);
    if (isLinkEntry(info)) {
        QByteArray linkText;
        const EntryBytes got = readAsRecorded(entry, std::min<qint64>(info.uncompressedSize, PATH_MAX),
                                              [&linkText](const QByteArray &chunk) {
                                                  linkText += chunk;
                                                  return true;
                                              });
        entry.close();
        if (entry.getZipError() != UNZ_OK || got.longer || got.read != qint64(info.uncompressedSize) ||
            linkText.isEmpty() || linkText.contains('\0')) {
            *error = FileResult::failure(QStringLiteral("The backup archive is damaged at ") + target);
            return false;
        }
        if (::symlink(linkText.constData(), native.constData()) != 0) {
            *error =
                FileResult::failure(QStringLiteral("Cannot create the link ") + target, errno, QFileDevice::WriteError);
            return false;
        }
        return true;
    }
    QFile out;
    OsError why;
    const QString cannotWrite = QStringLiteral("Cannot write ") + NativeName::display(target);
    // Opened by the name's bytes (it need not be UTF-8), new and never through a link. Unbuffered:
    // a failing write reports itself at once, with errno still telling why.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 || !out.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const int code = errno;
        if (fd >= 0)
            ::close(fd);
        *error = FileResult::failure(cannotWrite, code, QFileDevice::OpenError);
        return false;
    }
    if (!copyEntry(entry, qint64(info.uncompressedSize), out, &why) || !out.flush()) {
        if (why.text.isEmpty())
            why = OsError::fromFile(out, errno);
        *error = FileResult::failure(cannotWrite + QStringLiteral(": ") + why.text, why);
        return false;
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        *error = FileResult::failure(cannotWrite, out, errno);
        return false;
    }
    // Archives made before modes were kept hold none worth taking.
    const quint32 mode = entryMode(info);
    if (S_ISREG(mode) && ::chmod(native.constData(), mode & 07777) != 0) {
        *error = FileResult::failure(QStringLiteral("Cannot set the mode of ") + target, errno,
                                     QFileDevice::PermissionsError);
        return false;
    }
    return true;
}

// The Trash folders that the entries `inTrash` lie in.
QStringList trashFolders(const QStringList &inTrash)
{
    QStringList out;
    for (const QString &path : inTrash) {
        const QString trash = PathRules::dirName(PathRules::dirName(path));
        if (!out.contains(trash))
            out.append(trash);
    }
    return out;
}

} // namespace

QString BackupRestore::restoreBlockedMessage(const BackupStore &store)
{
    if (store.isAnyBackupProcessing())
        return translate(QStringLiteral("Cannot restore: One or more backups are still processing."));
    return {};
}

void BackupRestore::restoreBackup(BackupStore &store, const BackupZip &record, QObject *context,
                                  std::function<void(bool, const QString &)> done)
{
    const QStringList protectedFolders = RestoreSwapRecord::neverMovedFolders();
    const QString dataFolder = DataFolder::root();
    const BackupRestoreRequest request{record.file_path,       record.key_id_value_original_path,
                                       record.allowed_folders, record.allowed_files,
                                       protectedFolders,       dataFolder};
    const QString label = record.user_label;
    QPointer<QObject> alive(context);
    QtConcurrent::run(&BackupRestore::restoreArchive, request)
        .then(&store, [alive, label, done](const BackupRestoreResult &result) {
            if (!alive || !done)
                return;
            if (result.missing)
                done(false, translateWith(QStringLiteral("Backup File Not Found %s"), {{QStringLiteral("%s"), label}}));
            else if (result.ok)
                done(true, successMessage(label, result.keptBeside, result.inTrash));
            else
                done(false, failureMessage(label, result));
        });
}

QString BackupRestore::pathList(const QStringList &paths, qsizetype shown)
{
    // A home folder restored over thousands of edited files would not fit a snack bar.
    QStringList out;
    for (const QString &path : paths.mid(0, shown))
        out.append(leftToRight(path));
    if (paths.size() > shown)
        out.append(QStringLiteral("…"));
    return out.join(QStringLiteral(", "));
}

QString BackupRestore::failureMessage(const QString &label, const BackupRestoreResult &result)
{
    QStringList out{fillInOrder(translate(QStringLiteral("Error restoring %s: %s")), QStringLiteral("%s"),
                                {label, translateMessage(result.error)})};
    const auto sentence = [&out](const char *text, const QStringList &paths) {
        if (!paths.isEmpty())
            out.append(fillInOrder(translate(QString::fromUtf8(text)), QStringLiteral("%s"), {pathList(paths)}));
    };
    sentence("It had already replaced %s.", result.replaced);
    sentence("What it replaced is in the Trash at %s.", result.inTrash);
    sentence("What it replaced is kept at %s.", result.keptBeside);
    sentence("The restored copy is kept at %s.", result.restoredCopies);
    if (out.size() > 1)
        out.first().append(QLatin1Char('.'));
    return out.join(QLatin1Char(' '));
}

QString BackupRestore::successMessage(const QString &label, const QStringList &keptBeside, const QStringList &inTrash)
{
    const QString trashes = pathList(trashFolders(inTrash));
    if (!inTrash.isEmpty() && !keptBeside.isEmpty())
        return fillInOrder(
            translate(QStringLiteral("Restored %s successfully. What it replaced is in the Trash (%s) and kept at %s")),
            QStringLiteral("%s"), {label, trashes, pathList(keptBeside)});
    if (!inTrash.isEmpty())
        return fillInOrder(translate(QStringLiteral("Restored %s successfully. What it replaced is in the Trash (%s)")),
                           QStringLiteral("%s"), {label, trashes});
    if (!keptBeside.isEmpty())
        return fillInOrder(translate(QStringLiteral("Restored %s successfully. What it replaced is kept at %s")),
                           QStringLiteral("%s"), {label, pathList(keptBeside)});
    return translateWith(QStringLiteral("Restored %s successfully"), {{QStringLiteral("%s"), label}});
}

BackupRestoreResult BackupRestore::restoreArchive(const BackupRestoreRequest &request)
{
    const QString &zipPath = request.zipPath;
    const BackupEntryPaths &map = request.key_id_value_original_path;
    const Targets targets(request.allowedFolders, request.allowedFiles);
    if (!QFileInfo(zipPath).isFile())
        return outcome(FileResult::failure({}, OsError::fromErrno(ENOENT, QFileDevice::OpenError)), true);

    // Nothing on disk changes until the whole archive has passed. A record is input: a name it
    // gives is written only when it shows what it is, as an answer's is.
    for (const QStringList &paths : {request.allowedFolders, request.allowedFiles, map.values()}) {
        for (const QString &path : paths) {
            if (PathGuard::judgeForm(path) == PathGuard::Verdict::hiddenCharacter)
                return outcome(QStringLiteral("Cannot write file ") + PathGuard::visible(path) + QStringLiteral(": ") +
                               PathGuard::reasonText(PathGuard::Verdict::hiddenCharacter));
        }
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!targets.allows(it.value()))
            return outcome(QStringLiteral("A recorded path lies outside the backed-up folders and files: ") +
                           it.value());
    }
    FileResult error = FileResult::success();
    Archive archive(zipPath, map);
    if (!archive.open(&error))
        return outcome(error);
    const int entries = archive.entryCount();
    // Reading an entry to its end checks its CRC.
    const QList<Part> checked = visitInParts(
        zipPath, map, entries, [&map](const QString &name, const QuaZipFileInfo64 &info, QuaZipFile &file, Part &part) {
            const QString key = entryKey(name);
            if (!map.contains(key))
                return true;
            part.found.insert(key);
            if (isLinkEntry(info))
                part.links.insert(PathRules::normalize(map.value(key)));
            return verifyEntry(map.value(key), file, qint64(info.uncompressedSize), &part.error);
        });
    error = firstError(checked);
    if (!error)
        return outcome(error);
    QSet<QString> found;
    QSet<QString> links;
    for (const Part &part : checked) {
        found.unite(part.found);
        links.unite(part.links);
    }
    if (found.size() != map.size())
        return outcome(QStringLiteral("The backup archive is missing ") + QString::number(map.size() - found.size()) +
                       QStringLiteral(" of its files"));
    // A restored link is never written through: no other entry may lie below one.
    if (!links.isEmpty()) {
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            for (QString up = PathRules::dirName(PathRules::normalize(it.value())); up != PathRules::dirName(up);
                 up = PathRules::dirName(up)) {
                if (links.contains(up))
                    return outcome(QStringLiteral("The backup archive holds a file inside a link: ") + it.value());
            }
        }
    }

    // Backups of options whose paths overlapped name some files twice, with the same content: each
    // is written once.
    QSet<QString> twice;
    {
        QHash<QString, QString> keyOfTarget;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QString target = PathRules::normalize(it.value());
            if (keyOfTarget.contains(target))
                twice.insert(it.key()); // keys come in order: the first one is written
            else
                keyOfTarget.insert(target, it.key());
        }
    }

    // Everything is rebuilt beside the recorded folders and files first; they change only in the swap.
    const QString &kept = request.keptFolder;
    Plan plan(kept);
    if (!makeStaging(targets, request.protectedFolders, kept, &plan, &error)) {
        plan.swap.discardStaging();
        return outcome(error);
    }
    // A failure stops every part at its next entry.
    std::atomic_bool failed = false;
    const QList<Part> written = visitInParts(
        zipPath, map, entries, [&](const QString &name, const QuaZipFileInfo64 &info, QuaZipFile &file, Part &part) {
            const QString key = entryKey(name);
            if (!map.contains(key) || twice.contains(key))
                return true;
            if (failed)
                return false;
            const QString target = map.value(key);
            QString recordedFolder;
            const QString staged = plan.stagedPath(targets, target, &recordedFolder);
            const QString stagingRoot = recordedFolder.isEmpty()
                                            ? PathRules::dirName(staged)
                                            : plan.swap.stages.at(plan.stageOfFolder.value(recordedFolder)).staged;
            const bool ok = name.endsWith(QLatin1Char('/'))
                                ? RestoreSwap::makeFolderInside(staged, stagingRoot, &part.error)
                                : stageEntry(file, info, staged, target, stagingRoot, &part.folders, &part.error);
            if (!ok)
                failed = true;
            return ok;
        });
    error = firstError(written);
    if (!error) {
        plan.swap.discardStaging();
        return outcome(error);
    }
    if (error = plan.swap.swapIn(); !error) {
        plan.swap.discardStaging();
        // A failure part-way (a folder that stays in place) says what it changed already.
        BackupRestoreResult failed = outcome(error);
        failed.replaced = plan.swap.replaced();
        failed.keptBeside = plan.swap.keptBeside();
        failed.inTrash = plan.swap.inTrash();
        failed.restoredCopies = plan.swap.restoredCopies();
        return failed;
    }
    plan.swap.finish();
    BackupRestoreResult restored = outcome(FileResult::success());
    restored.keptBeside = plan.swap.keptBeside();
    restored.inTrash = plan.swap.inTrash();
    return restored;
}
