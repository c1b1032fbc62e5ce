#include "backup/RestoreSwap.h"

#include "backup/Trash.h"
#include "common/DataFolder.h"
#include "common/LogCategories.h"
#include "common/PathRules.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

void (*RestoreSwap::s_betweenRenames)() = nullptr;

namespace Record = RestoreSwapRecord;

namespace {
// Staging made by this process is never older than it; a leftover of a killed run is.
const QDateTime kProcessStart = QDateTime::currentDateTimeUtc();
// The visible name of a restored copy kept beside later work at its place.
const QString kRestoredMark = QStringLiteral(".restored-");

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

// The Trash folder of an entry of its "files" folder.
QString trashOf(const QString &aside)
{
    return PathRules::dirName(PathRules::dirName(aside));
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
    stage.aside = Record::visibleBeside(stage.target, Record::asideMark());
    stage.trashInfo.clear();
}

// Moves the replaced folder or file to its recorded place; a Trash that refuses it (another file
// system, a busy folder) gives way to a visible name beside it, recorded first by `record`. A place
// that holds something already is never renamed over.
bool moveAside(RestoreStage &stage, const std::function<FileResult()> &record, FileResult *error)
{
    if (!present(stage.aside) && renamePath(stage.target, stage.aside))
        return true;
    if (!stage.trashInfo.isEmpty()) {
        // Our own reservation, for a slot nothing was moved into.
        Trash::release({stage.aside, stage.trashInfo});
        stage.trashInfo.clear();
        stage.aside = Record::visibleBeside(stage.target, Record::asideMark());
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

// Where replaced entries of a folder that stays in place went.
struct Kept
{
    QStringList *beside;
    QStringList *trashed;
};

// Sends an entry of a folder that stays in place to the Trash, or keeps it beside itself.
bool discard(const QString &path, const Kept &kept)
{
    RestoreStage stage;
    stage.target = path;
    chooseAside(stage);
    FileResult error;
    if (!moveAside(
            stage, [] { return FileResult::success(); }, &error)) {
        qCWarning(lcBackup).noquote() << error.error + QStringLiteral(" while restoring");
        return false;
    }
    (stage.trashInfo.isEmpty() ? kept.beside : kept.trashed)->append(stage.aside);
    return true;
}

// Whether two regular files hold the same bytes with the same mode: replacing one by the other
// loses nothing.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa;
    struct stat sb;
    if (::lstat(native(a).constData(), &sa) != 0 || ::lstat(native(b).constData(), &sb) != 0 || !S_ISREG(sa.st_mode) ||
        !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size || sa.st_mode != sb.st_mode)
        return false;
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    while (!fa.atEnd()) {
        const QByteArray chunk = fa.read(1 << 16);
        if (chunk.isEmpty() || chunk != fb.read(chunk.size()))
            return false;
    }
    return true;
}

// Moves every staged file of a folder that stays in place into it. What a file replaces (unless
// it is the same) is kept as a replaced folder is: in the Trash or beside itself.
bool mergeInto(const QString &staged, const QString &target, const Kept &kept, FileResult *error)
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
        if (present(destination) && !sameFile(from, destination) && !discard(destination, kept)) {
            *error =
                FileResult::failure(QStringLiteral("Cannot replace ") + destination, EBUSY, QFileDevice::RenameError);
            return false;
        }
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
bool mergeStage(const RestoreStage &stage, const QString &keptFolder, const Kept &kept, FileResult *error)
{
    if (stage.emptyFirst) {
        const QFileInfoList entries =
            QDir(stage.target)
                .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo &entry : entries) {
            const QString path = PathRules::join(stage.target, entry.fileName());
            if (path != stage.staged && !Record::holdsKept(path, keptFolder))
                discard(path, kept);
        }
    }
    return mergeInto(stage.staged, stage.target, kept, error);
}

// Puts a replaced folder or file back where it was; false when it is still away.
bool putBack(RestoreStage &stage)
{
    if (stage.aside.isEmpty() || !present(stage.aside))
        return true;
    if (present(stage.target) || !renamePath(stage.aside, stage.target))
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

// The staging and kept trees beside a missing folder or file: what a damaged record leaves.
QStringList foundBeside(const QString &place)
{
    const QString base = PathRules::baseName(place);
    QStringList out;
    const QStringList names =
        QDir(PathRules::dirName(place))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (Record::isStagingName(name, base, false) || name.startsWith(base + Record::asideMark()) ||
            name.startsWith(base + kRestoredMark))
            out.append(PathRules::join(PathRules::dirName(place), name));
    }
    return out;
}
// The entries of the home Trash that came from `places`: a replaced tree a damaged record no
// longer names.
QStringList trashedFrom(const QStringList &places)
{
    const QString trash = Trash::homeFolder();
    QStringList out;
    if (trash.isEmpty())
        return out;
    const QFileInfoList infos = QDir(PathRules::join(trash, QStringLiteral("info")))
                                    .entryInfoList({QStringLiteral("*.trashinfo")}, QDir::Files, QDir::Name);
    for (const QFileInfo &info : infos) {
        const QString files = PathRules::join(trash, QStringLiteral("files/") + info.completeBaseName());
        if (places.contains(Record::trashInfoPath(info.filePath())) && present(files))
            out.append(files);
    }
    return out;
}
} // namespace

RestoreSwap::RestoreSwap(const QString &keptFolder) : m_kept(keptFolder)
{
}

FileResult RestoreSwap::saveRecord(const char *phase)
{
    return Record::save(m_recordPath, phase, stages);
}

FileResult RestoreSwap::recordStaging()
{
    QString error;
    m_recordPath = Record::newPath(&error);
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
        if (stage.merge && !mergeStage(stage, m_kept, {&m_keptInside, &m_trashedInside}, &error))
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

QStringList RestoreSwap::inTrash() const
{
    QStringList out = m_trashedInside;
    for (const RestoreStage &stage : stages) {
        if (!stage.aside.isEmpty() && !stage.trashInfo.isEmpty() && present(stage.aside))
            out.append(stage.aside);
    }
    return out;
}

// Finishes a proven swap: every staged copy was complete before the record said "swapping", so
// each one still staged goes in. Where the place holds something the record does not account for
// (later work, made after the replaced tree was moved away), that stays as it is and the restored
// copy is kept beside it under a visible name. A folder whose staged copy is gone and that is
// missing too gets its old tree back.
bool RestoreSwap::resume(Resumed *resumed)
{
    bool putBackAny = false;
    const auto record = [this] { return saveRecord("swapping"); };
    for (RestoreStage &stage : stages) {
        resumed->targets.append(stage.target);
        if (stage.merge) {
            FileResult error;
            if (present(stage.staged) &&
                !mergeInto(stage.staged, stage.target, {&m_keptInside, &m_trashedInside}, &error))
                qCWarning(lcBackup).noquote() << error.error;
            QDir(stage.staged).removeRecursively();
            continue;
        }
        const bool staged = present(stage.staged);
        const bool target = present(stage.target);
        const bool movedAside = !stage.aside.isEmpty() && present(stage.aside);
        // The restored copy stays whole, beside what now holds the place.
        const auto keepCopyBeside = [&](bool laterWork) {
            const QString copy = Record::visibleBeside(stage.target, kRestoredMark);
            resumed->leftInPlace.append(laterWork ? stage.target : QString());
            resumed->restoredBeside.append(renamePath(stage.staged, copy) ? copy : stage.staged);
        };
        if (staged && target && movedAside) {
            qCWarning(lcBackup).noquote()
                << stage.target + QStringLiteral(" holds work made after the restore stopped; left as it is");
            keepCopyBeside(true);
            continue;
        }
        if (staged) {
            FileResult error;
            // A recorded slot whose Trash record is gone (an emptied Trash) is taken afresh.
            if (target && (stage.aside.isEmpty() || (!stage.trashInfo.isEmpty() && !present(stage.trashInfo))))
                chooseAside(stage);
            if (target && !moveAside(stage, record, &error)) {
                qCWarning(lcBackup).noquote() << error.error;
                keepCopyBeside(true);
                continue;
            }
            if (stage.isFolder)
                giveFolderMode(stage);
            if (!renamePath(stage.staged, stage.target)) {
                qCWarning(lcBackup).noquote() << QStringLiteral("Cannot replace ") + stage.target;
                putBack(stage);
                putBackAny = true;
                keepCopyBeside(false);
            }
        } else if (!target && movedAside) {
            putBack(stage);
            putBackAny = true;
        }
    }
    releaseTrashSlots();
    resumed->completed = !putBackAny && resumed->restoredBeside.isEmpty();
    resumed->keptBeside = keptBeside();
    resumed->inTrash = inTrash();
    return !putBackAny;
}

QList<RestoreSwap::Resumed> RestoreSwap::resumeLeftSwaps()
{
    // Every start comes here: the backup records are read only when a restore was cut short.
    if (Record::files().isEmpty())
        return {};
    return resumeLeftSwaps(Record::knownAtStart());
}

QList<RestoreSwap::Resumed> RestoreSwap::resumeLeftSwaps(const RestoreSwapRecord::Known &known)
{
    QList<Resumed> out;
    for (const QString &path : Record::files()) {
        const Record::Read read = Record::read(path, known);
        if (read.status != Record::Read::Status::Proven) {
            // Nothing is moved on a guess: the record is set aside and the user told once.
            qCWarning(lcBackup).noquote()
                << QStringLiteral("Setting aside the restore record ") + path + QStringLiteral(": ") + read.why;
            Resumed left;
            left.setAside = true;
            left.damaged = read.status == Record::Read::Status::Damaged;
            left.record = Record::setAside(path);
            if (left.damaged) {
                for (const QString &place : known.backedUp) {
                    if (PathRules::isAbsolute(place) && !present(place) && !left.missing.contains(place)) {
                        left.missing.append(place);
                        left.foundBeside << foundBeside(place);
                    }
                }
                if (!left.missing.isEmpty())
                    left.foundBeside << trashedFrom(left.missing);
            }
            out.append(left);
            continue;
        }
        RestoreSwap swap;
        swap.m_recordPath = path;
        swap.stages = read.stages;
        if (read.phase == QLatin1String("swapping")) {
            Resumed resumed;
            resumed.record = path;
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
    const Record::Known known{places, Record::neverMovedFolders(), DataFolder::root()};
    QSet<QString> referenced;
    for (const QString &path : Record::files()) {
        const Record::Read read = Record::read(path, known);
        if (read.status != Record::Read::Status::Proven)
            return; // what it names cannot be known
        for (const RestoreStage &stage : read.stages)
            referenced.insert(stage.staged);
    }
    const auto sweep = [&](const QString &folder, const QString &base, bool inside) {
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("*tavrelune-restore-*")},
                                   QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            const QString path = PathRules::join(folder, name);
            if (!Record::isStagingName(name, base, inside) || referenced.contains(path) || !olderThanThisRun(path))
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
        // Staging beside a missing folder or file may be all that is left of it.
        if (!present(place))
            continue;
        sweep(PathRules::dirName(place), PathRules::baseName(place), false);
        const QFileInfo info(place);
        if (info.isDir() && !info.isSymLink())
            sweep(place, {}, true);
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
