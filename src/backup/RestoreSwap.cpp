#include "backup/RestoreSwap.h"

#include "backup/Trash.h"
#include "common/AtomicFileWriter.h"
#include "common/DataFolder.h"
#include "common/JsonFile.h"
#include "common/LogCategories.h"
#include "common/PathRules.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

void (*RestoreSwap::s_betweenRenames)() = nullptr;

namespace {
const QString kStagingMark = QStringLiteral(".tavrelune-restore-");
const QString kRecordPrefix = QStringLiteral("restore-swap-");
const QString kAsideMark = QStringLiteral(".before-restore-");
// Staging made by this process is never older than it; a leftover of a killed run is.
const QDateTime kProcessStart = QDateTime::currentDateTimeUtc();

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool present(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

bool renamePath(const QString &from, const QString &to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0;
}

bool removeEntry(const QString &path)
{
    const QFileInfo info(path);
    return info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
}

bool olderThanThisRun(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 && qint64(st.st_mtim.tv_sec) < kProcessStart.toSecsSinceEpoch();
}

QString uniqueSuffix()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// A replaced folder or file kept beside its place, under a name the user sees in a file manager.
QString visibleAside(const QString &target)
{
    const QString stem = target + kAsideMark + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    for (int n = 2; present(aside); ++n)
        aside = stem + QLatin1Char('-') + QString::number(n);
    return aside;
}

// Where a replaced folder or file goes: the Trash when its file system has one, else beside it.
void chooseAside(RestoreStage &stage)
{
    QString why;
    const Trash::Slot slot = Trash::reserve(stage.target, &why);
    if (slot.isValid()) {
        stage.aside = slot.files;
        stage.trashInfo = slot.info;
        return;
    }
    qCInfo(lcBackup).noquote() << QStringLiteral("No Trash for ") + stage.target + QStringLiteral(": ") + why;
    stage.aside = visibleAside(stage.target);
    stage.trashInfo.clear();
}

// Moves the replaced folder or file to its recorded place; a Trash that refuses it (another file
// system, a busy folder) gives way to a visible name beside it, recorded first by `record`.
bool moveAside(RestoreStage &stage, const std::function<FileResult()> &record, FileResult *error)
{
    if (renamePath(stage.target, stage.aside))
        return true;
    if (!stage.trashInfo.isEmpty()) {
        QFile::remove(stage.trashInfo);
        stage.trashInfo.clear();
        stage.aside = visibleAside(stage.target);
        if (const FileResult saved = record(); !saved) {
            *error = saved;
            return false;
        }
        if (renamePath(stage.target, stage.aside))
            return true;
    }
    *error = FileResult::failure(QStringLiteral("Cannot replace ") + stage.target, errno, QFileDevice::RenameError);
    return false;
}

// Sends an entry of a folder that stays in place to the Trash, or keeps it beside itself (added to
// `keptBeside`).
void discard(const QString &path, QStringList *keptBeside)
{
    RestoreStage stage;
    stage.target = path;
    chooseAside(stage);
    FileResult error;
    if (!moveAside(
            stage, [] { return FileResult::success(); }, &error))
        qCWarning(lcBackup).noquote() << error.error + QStringLiteral(" while restoring");
    else if (stage.trashInfo.isEmpty())
        keptBeside->append(stage.aside);
}

// Moves every staged file of a folder that stays in place into it, replacing files of the same name.
bool mergeInto(const QString &staged, const QString &target, QStringList *keptBeside, FileResult *error)
{
    // Listed first: the files leave the staging folder as they are moved.
    QStringList moved;
    QDirIterator it(staged, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isDir() || info.isSymLink())
            moved.append(it.filePath());
    }
    for (const QString &from : std::as_const(moved)) {
        const QString destination = PathRules::join(target, PathRules::relative(from, staged));
        const QString folder = PathRules::dirName(destination);
        if (!RestoreSwap::makeFolderInside(folder, target, error))
            return false;
        if (QFileInfo(destination).isDir() && !QFileInfo(destination).isSymLink())
            discard(destination, keptBeside);
        if (!renamePath(from, destination)) {
            *error =
                FileResult::failure(QStringLiteral("Cannot write ") + destination, errno, QFileDevice::RenameError);
            return false;
        }
    }
    return true;
}

// A folder that stays in place: what it holds besides the data folder is replaced (when it is not
// one of the never-emptied folders), then the staged files are moved in one by one.
bool mergeStage(const RestoreStage &stage, const QString &kept, QStringList *keptBeside, FileResult *error)
{
    if (stage.emptyFirst) {
        const QFileInfoList entries =
            QDir(stage.target)
                .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo &entry : entries) {
            const QString path = PathRules::join(stage.target, entry.fileName());
            if (path != stage.staged && !RestoreSwap::holdsKept(path, kept))
                discard(path, keptBeside);
        }
    }
    return mergeInto(stage.staged, stage.target, keptBeside, error);
}

// Puts a replaced folder or file back where it was; false when it is still away.
bool putBack(RestoreStage &stage)
{
    if (stage.aside.isEmpty() || !present(stage.aside))
        return true;
    if (!renamePath(stage.aside, stage.target))
        return false;
    if (!stage.trashInfo.isEmpty())
        QFile::remove(stage.trashInfo);
    stage.aside.clear();
    stage.trashInfo.clear();
    return true;
}

// The rebuilt folder takes the replaced one's mode; a new one gets the usual mode.
void giveFolderMode(const RestoreStage &stage)
{
    struct stat st;
    mode_t mode = 0755;
    if (stage.existed && !stage.aside.isEmpty() && ::lstat(native(stage.aside).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0777 & ~mask;
    }
    ::chmod(native(stage.staged).constData(), mode);
}

// A recorded single file the archive has no entry for is left as it is.
bool hasStaged(const RestoreStage &stage)
{
    return stage.isFolder || present(stage.staged);
}

OrderedJson stageJson(const RestoreStage &stage)
{
    OrderedJson json = OrderedJson::object();
    json["target"] = stage.target.toStdString();
    json["staged"] = stage.staged.toStdString();
    json["folder"] = stage.isFolder;
    json["merge"] = stage.merge;
    json["existed"] = stage.existed;
    json["aside"] = stage.aside.toStdString();
    json["trashInfo"] = stage.trashInfo.toStdString();
    return json;
}

QString text(const OrderedJson &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool flag(const OrderedJson &json, const char *key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

// A stage read back is only acted on when its paths are the ones a restore makes.
bool isOwnStage(const RestoreStage &stage)
{
    if (!PathRules::isAbsolute(stage.target) || !PathRules::isAbsolute(stage.staged) ||
        !PathRules::baseName(stage.staged).contains(kStagingMark))
        return false;
    const QString home = stage.merge ? stage.target : PathRules::dirName(stage.target);
    if (PathRules::dirName(stage.staged) != home)
        return false;
    if (stage.aside.isEmpty())
        return true;
    if (!stage.trashInfo.isEmpty())
        return Trash::holds(stage.aside);
    return PathRules::dirName(stage.aside) == PathRules::dirName(stage.target) &&
           PathRules::baseName(stage.aside).startsWith(PathRules::baseName(stage.target) + kAsideMark);
}

struct ReadRecord
{
    bool ok = false;
    QString phase;
    QList<RestoreStage> stages;
};

ReadRecord readRecord(const QString &path)
{
    ReadRecord out;
    const JsonFile::ReadResult read = JsonFile::read(path);
    if (read.status != JsonFile::Status::Parsed || !read.json.is_object()) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Cannot read the restore record ") + path +
                                             QStringLiteral(": ") + read.error;
        return out;
    }
    out.phase = text(read.json, "phase");
    const auto stages = read.json.find("stages");
    if (stages == read.json.end() || !stages->is_array())
        return out;
    for (const OrderedJson &item : *stages) {
        if (!item.is_object())
            return out;
        RestoreStage stage;
        stage.target = text(item, "target");
        stage.staged = text(item, "staged");
        stage.isFolder = flag(item, "folder");
        stage.merge = flag(item, "merge");
        stage.existed = flag(item, "existed");
        stage.aside = text(item, "aside");
        stage.trashInfo = text(item, "trashInfo");
        if (!isOwnStage(stage))
            return out;
        out.stages.append(stage);
    }
    out.ok = true;
    return out;
}

// The swap records in the data folder, oldest name first.
QStringList recordFiles()
{
    const QString root = DataFolder::root();
    if (root.isEmpty())
        return {};
    static const QRegularExpression s_record(QStringLiteral("^restore-swap-[0-9a-f]{12}\\.json$"));
    QStringList out;
    for (const QString &name : QDir(root).entryList({kRecordPrefix + QLatin1Char('*')}, QDir::Files, QDir::Name)) {
        if (s_record.match(name).hasMatch())
            out.append(PathRules::join(root, name));
    }
    return out;
}
} // namespace

RestoreSwap::RestoreSwap(const QString &keptFolder) : m_kept(keptFolder)
{
}

QString RestoreSwap::stagingPath(const QString &target, bool inside)
{
    return inside ? PathRules::join(target, kStagingMark + uniqueSuffix())
                  : PathRules::join(PathRules::dirName(target),
                                    QLatin1Char('.') + PathRules::baseName(target) + kStagingMark + uniqueSuffix());
}

FileResult RestoreSwap::saveRecord(const char *phase)
{
    OrderedJson json = OrderedJson::object();
    json["phase"] = phase;
    OrderedJson list = OrderedJson::array();
    for (const RestoreStage &stage : std::as_const(stages))
        list.push_back(stageJson(stage));
    json["stages"] = std::move(list);
    const FileWriteResult written = AtomicFileWriter::write(m_recordPath, JsonFile::dump(json));
    if (!written.ok)
        return FileResult::failure(QStringLiteral("Cannot record the restore in ") + m_recordPath +
                                       QStringLiteral(": ") + written.os.text,
                                   written.os);
    return FileResult::success();
}

FileResult RestoreSwap::recordStaging()
{
    QString error;
    m_recordPath = DataFolder::file(kRecordPrefix + uniqueSuffix() + QStringLiteral(".json"), &error);
    if (m_recordPath.isEmpty())
        return FileResult::failure(QStringLiteral("Cannot record the restore: ") + error);
    return saveRecord("staging");
}

void RestoreSwap::releaseTrashSlots()
{
    for (RestoreStage &stage : stages) {
        if (!stage.trashInfo.isEmpty() && !present(stage.aside)) {
            Trash::release({stage.aside, stage.trashInfo});
            stage.trashInfo.clear();
            stage.aside.clear();
        }
    }
}

FileResult RestoreSwap::swapIn()
{
    // Where every replaced folder and file goes is decided, and recorded, before the first rename.
    for (RestoreStage &stage : stages) {
        if (!stage.merge && stage.existed && hasStaged(stage))
            chooseAside(stage);
    }
    const auto record = [this] { return saveRecord("swapping"); };
    if (FileResult saved = record(); !saved) {
        releaseTrashSlots();
        return saved;
    }
    FileResult error = FileResult::success();
    qsizetype done = 0;
    for (; done < stages.size(); ++done) {
        RestoreStage &stage = stages[done];
        if (stage.merge || !hasStaged(stage))
            continue;
        if (stage.existed && present(stage.target) && !moveAside(stage, record, &error))
            break;
        if (s_betweenRenames)
            s_betweenRenames();
        if (stage.isFolder)
            giveFolderMode(stage);
        if (!renamePath(stage.staged, stage.target)) {
            error =
                FileResult::failure(QStringLiteral("Cannot replace ") + stage.target, errno, QFileDevice::RenameError);
            if (!putBack(stage))
                m_recordNeeded = true;
            break;
        }
        stage.swapped = true;
    }
    if (done < stages.size()) {
        for (qsizetype i = done - 1; i >= 0; --i) {
            RestoreStage &stage = stages[i];
            if (stage.swapped && (!renamePath(stage.target, stage.staged) || !putBack(stage)))
                m_recordNeeded = true;
        }
        releaseTrashSlots();
        // Put back whole: should this run end now, the next start only clears the staging.
        if (const FileResult saved = m_recordNeeded ? FileResult::success() : saveRecord("staging"); !saved)
            qCWarning(lcBackup).noquote() << saved.error;
        return error;
    }
    // Folders that stay in place take their files one by one, once every other swap has happened.
    for (RestoreStage &stage : stages) {
        if (stage.merge && !mergeStage(stage, m_kept, &m_keptInside, &error))
            return error;
    }
    releaseTrashSlots();
    return FileResult::success();
}

void RestoreSwap::discardStaging()
{
    for (const RestoreStage &stage : std::as_const(stages)) {
        if (stage.isFolder)
            QDir(stage.staged).removeRecursively();
        else
            QFile::remove(stage.staged);
    }
    if (!m_recordPath.isEmpty() && !m_recordNeeded)
        QFile::remove(m_recordPath);
}

void RestoreSwap::finish()
{
    for (const RestoreStage &stage : std::as_const(stages)) {
        if (stage.merge)
            QDir(stage.staged).removeRecursively();
    }
    if (!m_recordPath.isEmpty() && !QFile::remove(m_recordPath))
        qCWarning(lcBackup).noquote() << QStringLiteral("Cannot delete the restore record ") + m_recordPath;
}

QStringList RestoreSwap::keptBeside() const
{
    QStringList out = m_keptInside;
    for (const RestoreStage &stage : stages) {
        if (!stage.aside.isEmpty() && stage.trashInfo.isEmpty() && present(stage.aside))
            out.append(stage.aside);
    }
    return out;
}

// Finishes a recorded swap: every staged copy was complete before the record said "swapping", so
// each one still staged goes in; a folder whose staged copy is gone and that is missing too gets
// its old tree back.
bool RestoreSwap::resume(Resumed *resumed)
{
    bool putBackAny = false;
    const auto record = [this] { return saveRecord("swapping"); };
    for (RestoreStage &stage : stages) {
        resumed->targets.append(stage.target);
        if (stage.merge) {
            FileResult error;
            if (present(stage.staged) && !mergeInto(stage.staged, stage.target, &m_keptInside, &error))
                qCWarning(lcBackup).noquote() << error.error;
            QDir(stage.staged).removeRecursively();
            continue;
        }
        const bool staged = present(stage.staged);
        const bool target = present(stage.target);
        if (staged) {
            FileResult error;
            if (target && stage.aside.isEmpty())
                chooseAside(stage);
            if (target && !moveAside(stage, record, &error)) {
                qCWarning(lcBackup).noquote() << error.error;
                removeEntry(stage.staged);
                continue;
            }
            if (stage.isFolder)
                giveFolderMode(stage);
            if (!renamePath(stage.staged, stage.target)) {
                qCWarning(lcBackup).noquote() << QStringLiteral("Cannot replace ") + stage.target;
                putBack(stage);
                putBackAny = true;
                removeEntry(stage.staged);
            }
        } else if (!target && !stage.aside.isEmpty() && present(stage.aside)) {
            putBack(stage);
            putBackAny = true;
        }
    }
    releaseTrashSlots();
    resumed->completed = !putBackAny;
    resumed->keptBeside = keptBeside();
    return !putBackAny;
}

QList<RestoreSwap::Resumed> RestoreSwap::resumeLeftSwaps()
{
    QList<Resumed> out;
    for (const QString &path : recordFiles()) {
        const ReadRecord read = readRecord(path);
        // A record that cannot be read is left alone: nothing is moved on a guess.
        if (!read.ok)
            continue;
        RestoreSwap swap;
        swap.m_recordPath = path;
        swap.stages = read.stages;
        if (read.phase == QLatin1String("swapping")) {
            Resumed resumed;
            swap.resume(&resumed);
            out.append(resumed);
        } else {
            // Stopped while staging: nothing was replaced yet.
            swap.discardStaging();
        }
        QFile::remove(path);
    }
    return out;
}

void RestoreSwap::removeLeftoverStaging(const QStringList &places)
{
    QSet<QString> referenced;
    for (const QString &path : recordFiles()) {
        const ReadRecord read = readRecord(path);
        if (!read.ok)
            return; // what it names cannot be known
        for (const RestoreStage &stage : read.stages)
            referenced.insert(stage.staged);
    }
    static const QRegularExpression s_inside(QStringLiteral("^\\.tavrelune-restore-[0-9a-f]{12}$"));
    const auto sweep = [&](const QString &folder, const QRegularExpression &pattern) {
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("*tavrelune-restore-*")},
                                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            const QString path = PathRules::join(folder, name);
            if (!pattern.match(name).hasMatch() || referenced.contains(path) || !olderThanThisRun(path))
                continue;
            if (removeEntry(path))
                qCInfo(lcBackup).noquote() << QStringLiteral("Removed the leftover restore folder ") + path;
        }
    };
    QSet<QString> seen;
    for (const QString &place : places) {
        if (!PathRules::isAbsolute(place) || seen.contains(place))
            continue;
        seen.insert(place);
        const QRegularExpression beside(QStringLiteral("^\\.") +
                                        QRegularExpression::escape(PathRules::baseName(place)) +
                                        QStringLiteral("\\.tavrelune-restore-[0-9a-f]{12}$"));
        sweep(PathRules::dirName(place), beside);
        const QFileInfo info(place);
        if (info.isDir() && !info.isSymLink())
            sweep(place, s_inside);
    }
}

bool RestoreSwap::makeFolderInside(const QString &folder, const QString &inside, FileResult *error)
{
    QString existing = folder;
    while (!QFileInfo::exists(existing) && PathRules::isUnder(existing, inside))
        existing = PathRules::dirName(existing);
    if (!PathRules::isSameOrUnder(QFileInfo(existing).canonicalFilePath(), QFileInfo(inside).canonicalFilePath())) {
        *error = FileResult::failure(QStringLiteral("Refusing to write through a link: ") + folder);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *error = FileResult::failure(QStringLiteral("Cannot create the folder ") + folder);
        return false;
    }
    return true;
}

bool RestoreSwap::holdsKept(const QString &path, const QString &kept)
{
    if (kept.isEmpty())
        return false;
    if (PathRules::isSameOrUnder(kept, path))
        return true;
    const QFileInfo info(path);
    const QString canonical = info.isSymLink() ? QString() : info.canonicalFilePath();
    return !canonical.isEmpty() && PathRules::isSameOrUnder(QFileInfo(kept).canonicalFilePath(), canonical);
}
