/*
 * Writes, reads and checks the JSON records of a restore swap kept in the data folder. `save`
 * writes the phase, the start time and every stage in one atomic write, and `read` accepts a
 * record only when its phase is "staging" or "swapping" and each stage is proven against `Known`:
 * the stored backups' folders and files, the folders never moved, and the data folder. The staging
 * and aside names are built here and matched again by `isStagingName` and `disproveAside`, so the
 * two sides must change together. `setAside` renames a record that cannot be acted on, so `files`
 * no longer lists it.
 */
#include "backup/RestoreSwapRecord.h"

#include "backup/BackupStore.h"
#include "backup/NativeName.h"
#include "backup/Trash.h"
#include "common/AtomicFileWriter.h"
#include "common/DataFolder.h"
#include "common/FileText.h"
#include "common/JsonFile.h"
#include "common/LogCategories.h"
#include "common/PathRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A staging name is "." + the target's base + this mark + 12 hex digits beside the target, or this
// mark + 12 hex digits inside a merged folder.
const QString kStagingMark = QStringLiteral(".tavrelune-restore-");
const QString kRecordPrefix = QStringLiteral("restore-swap-");
// What is kept beside is named target + this mark + "yyyyMMdd-HHmmss", with "-n" added on a clash,
// which is the exact shape `disproveAside` accepts.
const QString kAsideMark = QStringLiteral(".before-restore-");
// This replaces ".json", so the strict record pattern in `files` no longer matches a set-aside
// record.
const QString kSetAsideSuffix = QStringLiteral(".set-aside.json");

// lstat does not follow links, so a dangling link still counts as present and is never
// overwritten.
bool present(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Two paths match when they are equal after normalizing, or when both resolve to the same existing
// path; a missing path has an empty canonical path and never matches that way.
bool samePlace(const QString &a, const QString &b)
{
    if (PathRules::normalize(a) == PathRules::normalize(b))
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

OrderedJson stageJson(const RestoreStage &stage)
{
    OrderedJson json = OrderedJson::object();
    json["target"] = stage.target.toStdString();
    json["staged"] = stage.staged.toStdString();
    json["folder"] = stage.isFolder;
    json["merge"] = stage.merge;
    json["emptyFirst"] = stage.emptyFirst;
    json["emptied"] = stage.emptied;
    json["existed"] = stage.existed;
    json["aside"] = stage.aside.toStdString();
    json["trashInfo"] = stage.trashInfo.toStdString();
    return json;
}

// A missing key or a value of another type reads as an empty string, which later checks then
// refuse.
QString text(const OrderedJson &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A missing key or a value that is not a boolean reads as false.
bool flag(const OrderedJson &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

// The folder a Trash's relative ".trashinfo" paths start from: the top of its mount.
QString trashTop(const QString &trash)
{
    // "<top>/.Trash-<uid>" gives its parent, and anything else is taken as "<top>/.Trash/<uid>"
    // and gives the grandparent; for example "/mnt/usb/.Trash-1000" and "/mnt/usb/.Trash/1000"
    // both give "/mnt/usb".
    const QString uid = QString::number(::getuid());
    if (PathRules::baseName(trash) == QStringLiteral(".Trash-") + uid)
        return PathRules::dirName(trash);
    return PathRules::dirName(PathRules::dirName(trash)); // <top>/.Trash/<uid>
}

// A recorded path of a stored backup, as a restore names it: a folder reached through a link is
// staged where it really is.
bool isBackedUp(const RestoreStage &stage, const RestoreSwapRecord::Known &known)
{
    // Besides an exact match, a folder target passes when a backed-up path is a link whose
    // resolved path is the target.
    const QString target = PathRules::normalize(stage.target);
    for (const QString &path : known.backedUp) {
        if (PathRules::normalize(path) == target)
            return true;
        const QFileInfo info(path);
        if (stage.isFolder && info.isSymLink() && info.canonicalFilePath() == target)
            return true;
    }
    return false;
}

// Returns an empty string when the recorded aside place fits the stage, otherwise the reason. No
// aside passes only without a Trash record, an aside without a Trash record must be a visible name
// beside the target, and otherwise it must be a Trash slot.
QString disproveAside(const RestoreStage &stage)
{
    if (stage.aside.isEmpty())
        return stage.trashInfo.isEmpty() ? QString() : QStringLiteral("a Trash record without its place");
    if (stage.trashInfo.isEmpty()) {
        static const QRegularExpression s_time(QStringLiteral("^\\d{8}-\\d{6}(-\\d+)?$"));
        const QString prefix = PathRules::baseName(stage.target) + kAsideMark;
        const QString name = PathRules::baseName(stage.aside);
        if (PathRules::dirName(stage.aside) != PathRules::dirName(stage.target) || !name.startsWith(prefix) ||
            !s_time.match(name.mid(prefix.size())).hasMatch())
            return QStringLiteral("the place for what it replaces is not beside it: ") + stage.aside;
        return {};
    }
    // A Trash slot is "<trash>/files/<name>", and its record must be
    // "<trash>/info/<name>.trashinfo".
    const QString trash = PathRules::dirName(PathRules::dirName(stage.aside));
    if (!Trash::holds(stage.aside) ||
        stage.trashInfo != PathRules::join(trash, QStringLiteral("info/") + PathRules::baseName(stage.aside) +
                                                      QStringLiteral(".trashinfo")))
        return QStringLiteral("the place for what it replaces is not a Trash slot: ") + stage.aside;
    // A slot whose record is gone (an emptied Trash) misleads nothing: a start never moves into it.
    if (!present(stage.trashInfo) && !present(stage.aside))
        return {};
    // When either part exists, the record's Path must name this target, so a start never takes
    // another file's Trash slot as this stage's.
    if (RestoreSwapRecord::trashInfoPath(stage.trashInfo) != PathRules::normalize(stage.target))
        return QStringLiteral("the Trash record does not name it: ") + stage.trashInfo;
    return {};
}
} // namespace

QStringList RestoreSwapRecord::neverMovedFolders()
{
    // The root, home and data folders are never renamed away; a restore merges its copy into them
    // instead.
    QStringList out{QStringLiteral("/"), QDir::homePath()};
    const QString dataFolder = DataFolder::root();
    if (!dataFolder.isEmpty())
        out.append(dataFolder);
    return out;
}

RestoreSwapRecord::Known RestoreSwapRecord::knownAtStart()
{
    Known known;
    // Every folder and file that any stored backup allows counts as backed up.
    for (const BackupZip &record : BackupStore::readStoredRecords())
        known.backedUp << record.allowed_folders << record.allowed_files;
    known.neverMoved = neverMovedFolders();
    known.kept = DataFolder::root();
    return known;
}

// A link is not resolved, so it counts only when `kept` lies under its own path, never under where
// it leads.
bool RestoreSwapRecord::holdsKept(const QString &path, const QString &kept)
{
    if (kept.isEmpty())
        return false;
    if (PathRules::isSameOrUnder(kept, path))
        return true;
    const QFileInfo info(path);
    const QString canonical = info.isSymLink() ? QString() : info.canonicalFilePath();
    return !canonical.isEmpty() && PathRules::isSameOrUnder(QFileInfo(kept).canonicalFilePath(), canonical);
}

bool RestoreSwapRecord::mergesInto(const QString &folder, const QStringList &neverMoved, const QString &kept)
{
    return std::any_of(neverMoved.cbegin(), neverMoved.cend(),
                       [&](const QString &p) { return samePlace(folder, p); }) ||
           holdsKept(folder, kept);
}

QString RestoreSwapRecord::stagingPath(const QString &target, bool inside)
{
    // Id128 gives 32 hex digits without braces; the first 12 are the suffix that `isStagingName`
    // requires.
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(12);
    return inside ? PathRules::join(target, kStagingMark + suffix)
                  : PathRules::join(PathRules::dirName(target),
                                    QLatin1Char('.') + PathRules::baseName(target) + kStagingMark + suffix);
}

bool RestoreSwapRecord::isStagingName(const QString &name, const QString &base, bool inside)
{
    const QString prefix = inside ? kStagingMark : QLatin1Char('.') + base + kStagingMark;
    static const QRegularExpression s_suffix(QStringLiteral("^[0-9a-f]{12}$"));
    return name.startsWith(prefix) && s_suffix.match(name.mid(prefix.size())).hasMatch();
}

QString RestoreSwapRecord::asideMark()
{
    return kAsideMark;
}

// A counter starting at 2 is appended until the name is free, so what was kept earlier in the same
// second is never overwritten.
QString RestoreSwapRecord::visibleBeside(const QString &target, const QString &mark)
{
    const QString stem = target + mark + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = stem;
    for (int n = 2; present(path); ++n)
        path = stem + QLatin1Char('-') + QString::number(n);
    return path;
}

// Returns the normalized first "Path=" of a .trashinfo, resolving a relative one from the top of
// its Trash; it is empty when the file cannot be read as a regular file of at most 64 KiB, has no
// Path line, or names an empty path.
QString RestoreSwapRecord::trashInfoPath(const QString &info)
{
    // Never a plain open: a pipe in the Trash would hold the start.
    QByteArray bytes;
    if (!FileText::readRegularFileBytes(info, bytes, nullptr, nullptr, 65536))
        return {};
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.startsWith("Path="))
            continue;
        // The 5 bytes skipped are "Path=", and the value is percent-decoded into bytes before
        // becoming a native name.
        const QString path = NativeName::decode(QByteArray::fromPercentEncoding(line.mid(5).trimmed()));
        if (path.isEmpty())
            return {};
        if (PathRules::isAbsolute(path))
            return PathRules::normalize(path);
        const QString trash = PathRules::dirName(PathRules::dirName(info));
        return PathRules::normalize(PathRules::join(trashTop(trash), path));
    }
    return {};
}

QStringList RestoreSwapRecord::files()
{
    const QString root = DataFolder::root();
    if (root.isEmpty())
        return {};
    // The wildcard list is filtered again so that only "restore-swap-" + 12 hex digits + ".json"
    // counts; set-aside records and other files are skipped.
    static const QRegularExpression s_record(QStringLiteral("^restore-swap-[0-9a-f]{12}\\.json$"));
    QStringList out;
    for (const QString &name : QDir(root).entryList({kRecordPrefix + QLatin1Char('*')}, QDir::Files, QDir::Name)) {
        if (s_record.match(name).hasMatch())
            out.append(PathRules::join(root, name));
    }
    return out;
}

QString RestoreSwapRecord::newPath(QString *error)
{
    return DataFolder::file(
        kRecordPrefix + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".json"), error);
}

FileResult RestoreSwapRecord::save(const QString &path, const char *phase, const QList<RestoreStage> &stages,
                                   qint64 started)
{
    OrderedJson json = OrderedJson::object();
    json["phase"] = phase;
    json["started"] = started;
    OrderedJson list = OrderedJson::array();
    for (const RestoreStage &stage : stages)
        list.push_back(stageJson(stage));
    json["stages"] = std::move(list);
    // The atomic write leaves either the earlier record or the new one, never half a record, if
    // the run is killed.
    const FileWriteResult written = AtomicFileWriter::write(path, JsonFile::dump(json));
    if (!written.ok)
        return FileResult::failure(QStringLiteral("Cannot record the restore in ") + path + QStringLiteral(": ") +
                                       written.os.text,
                                   written.os);
    return FileResult::success();
}

QString RestoreSwapRecord::disproveStage(const RestoreStage &stage, const Known &known)
{
    // The checks run in order, and the first failure names the reason; an empty result means the
    // stage is proven.
    if (!PathRules::isAbsolute(stage.target) || PathRules::hasDotSegment(stage.target) || !isBackedUp(stage, known))
        return QStringLiteral("not a folder or file of a stored backup: ") + stage.target;
    const bool merges = stage.isFolder && mergesInto(stage.target, known.neverMoved, known.kept);
    if (stage.merge != merges)
        return QStringLiteral("a restore does not merge into it: ") + stage.target;
    // A merged folder is staged inside itself, any other target beside itself.
    const QString home = stage.merge ? stage.target : PathRules::dirName(stage.target);
    if (PathRules::dirName(stage.staged) != PathRules::normalize(home) ||
        !isStagingName(PathRules::baseName(stage.staged), PathRules::baseName(stage.target), stage.merge))
        return QStringLiteral("not its staging name: ") + stage.staged;
    // Only a folder merged because it holds the data folder is emptied first.
    if (stage.emptyFirst && (!stage.merge || mergesInto(stage.target, known.neverMoved, {})))
        return QStringLiteral("a restore does not empty it: ") + stage.target;
    if (stage.merge && (!stage.aside.isEmpty() || !stage.trashInfo.isEmpty()))
        return QStringLiteral("a merged folder is never moved aside: ") + stage.target;
    return disproveAside(stage);
}

RestoreSwapRecord::Read RestoreSwapRecord::read(const QString &path, const Known &known)
{
    Read out;
    const JsonFile::ReadResult read = JsonFile::read(path, JsonFile::kBackupRecordBytes);
    const auto stages = read.json.find("stages");
    // A record that cannot be parsed or has no stage list returns with only `why` set.
    if (read.status != JsonFile::Status::Parsed || !read.json.is_object() || stages == read.json.end() ||
        !stages->is_array()) {
        out.why = read.error.isEmpty() ? QStringLiteral("not a restore record") : read.error;
        return out;
    }
    out.phase = text(read.json, "phase");
    if (out.phase != QLatin1String("staging") && out.phase != QLatin1String("swapping")) {
        out.why = QStringLiteral("no known phase");
        return out;
    }
    const auto started = read.json.find("started");
    // A missing or non-integer "started" leaves `out.started` as it was.
    if (started != read.json.end() && started->is_number_integer())
        out.started = started->get<qint64>();
    for (const OrderedJson &item : *stages) {
        if (!item.is_object()) {
            out.why = QStringLiteral("a stage is not an object");
            return out;
        }
        RestoreStage stage;
        stage.target = text(item, "target");
        stage.staged = text(item, "staged");
        stage.isFolder = flag(item, "folder");
        stage.merge = flag(item, "merge");
        stage.existed = flag(item, "existed");
        stage.emptyFirst = flag(item, "emptyFirst");
        stage.emptied = flag(item, "emptied");
        stage.aside = text(item, "aside");
        stage.trashInfo = text(item, "trashInfo");
        // A single disproved stage refuses the whole record and clears the stages read so far, so
        // a caller never acts on part of it.
        if (const QString why = disproveStage(stage, known); !why.isEmpty()) {
            out.status = Read::Status::Refused;
            out.why = why;
            out.stages.clear();
            return out;
        }
        out.stages.append(stage);
    }
    out.status = Read::Status::Proven;
    return out;
}

// For example "restore-swap-abc.json" becomes "restore-swap-abc.set-aside.json", then
// "restore-swap-abc-2.set-aside.json" when that is taken. When the rename fails, the warning is
// logged and the original path comes back.
QString RestoreSwapRecord::setAside(const QString &path)
{
    QString to = path;
    // The names listed by `files` all end in ".json", whose 5 characters are dropped here.
    to.chop(5); // ".json"
    to += kSetAsideSuffix;
    for (int n = 2; present(to); ++n)
        to = path.chopped(5) + QLatin1Char('-') + QString::number(n) + kSetAsideSuffix;
    if (!QFile::rename(path, to)) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Cannot set aside the restore record ") + path;
        return path;
    }
    return to;
}
