#include "backup/RestoreSwap.h"

#include "backup/NativeName.h"
#include "backup/Trash.h"
#include "common/DataFolder.h"
#include "common/LogCategories.h"
#include "common/PathRules.h"
#include "common/ProcessUmask.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

void (*RestoreSwap::s_betweenRenames)() = nullptr;
void (*RestoreSwap::s_beforeMovingAside)() = nullptr;

namespace Record = RestoreSwapRecord;

namespace {
// Staging made by this process is never older than it; a leftover of a killed run is.
const QDateTime kProcessStart = QDateTime::currentDateTimeUtc();
// The visible name of a restored copy kept beside later work at its place.
const QString kRestoredMark = QStringLiteral(".restored-");

QByteArray native(const QString &path)
{
    return NativeName::encode(path);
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
    if (RestoreSwap::s_beforeMovingAside)
        RestoreSwap::s_beforeMovingAside();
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

// The mode a new folder gets from the umask.
mode_t usualFolderMode()
{
    return mode_t(0777 & ~processUmask());
}

mode_t folderMode(const QString &path, bool *isFolder)
{
    struct stat st;
    *isFolder = ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    return *isFolder ? mode_t(st.st_mode & 07777) : 0;
}

// Every folder of a rebuilt tree takes the mode of the folder it replaces (at the same place in
// `replaced`, the tree moved away); one the replaced tree lacked gets the usual mode, never wider
// than its parent's: a restore never lets more people into a folder than before.
void giveFolderModes(const QString &staged, const QString &replaced, mode_t topMode)
{
    // The modes are all decided while the rebuilt tree can still be read, then set deepest first.
    QList<QPair<QByteArray, mode_t>> modes{{native(staged), topMode}};
    const mode_t usual = usualFolderMode();
    for (qsizetype i = 0; i < modes.size(); ++i) {
        const QString folder = NativeName::decode(modes.at(i).first);
        const mode_t parentMode = modes.at(i).second;
        const QStringList names = NativeName::entries(folder, true);
        for (const QString &name : names) {
            const QString path = PathRules::join(folder, name);
            bool wasFolder = false;
            const mode_t old =
                replaced.isEmpty()
                    ? 0
                    : folderMode(PathRules::join(replaced, PathRules::relative(path, staged)), &wasFolder);
            modes.append({native(path), wasFolder ? old : mode_t(usual & parentMode & 0777)});
        }
    }
    for (qsizetype i = modes.size() - 1; i >= 0; --i)
        ::chmod(modes.at(i).first.constData(), modes.at(i).second);
}

// The rebuilt folder takes the replaced one's mode, and so does every folder inside it.
void giveFolderMode(const RestoreStage &stage)
{
    bool wasFolder = false;
    const bool replaced = stage.existed && !stage.aside.isEmpty();
    const mode_t old = replaced ? folderMode(stage.aside, &wasFolder) : 0;
    giveFolderModes(stage.staged, wasFolder ? stage.aside : QString(), wasFolder ? old : usualFolderMode());
}

// Removes a tree whatever the modes of its folders (a restored copy may hold read-only ones).
bool removeTree(const QString &path)
{
    struct stat st;
    if (::lstat(native(path).constData(), &st) != 0)
        return true;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(native(path).constData()) == 0;
    ::chmod(native(path).constData(), (st.st_mode & 07777) | S_IRWXU);
    // By the names' bytes, so a name that is not UTF-8 goes too.
    bool removed = true;
    for (const QString &name : NativeName::entries(path))
        removed = removeTree(PathRules::join(path, name)) && removed;
    return ::rmdir(native(path).constData()) == 0 && removed;
}

// Folders a merge makes in a folder that stays in place: the usual mode, never wider than their
// parent's. `first` is the outermost of them.
void narrowNewFolders(const QString &first, const QString &deepest)
{
    const mode_t usual = usualFolderMode();
    bool isFolder = false;
    mode_t parent = folderMode(PathRules::dirName(first), &isFolder);
    if (!isFolder)
        return;
    const QString last = PathRules::normalize(deepest);
    for (QString folder = PathRules::normalize(first);;) {
        parent &= usual & 0777;
        ::chmod(native(folder).constData(), parent);
        if (folder == last)
            break;
        folder = PathRules::join(folder, PathRules::split(PathRules::relative(last, folder)).first());
    }
}

// Where replaced entries of a folder that stays in place went.
struct Kept
{
    QStringList *beside;
    QStringList *trashed;
    QStringList *places; // where each came from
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
    kept.places->append(path);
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
    QFile fa;
    QFile fb;
    const int da = ::open(native(a).constData(), O_RDONLY | O_CLOEXEC);
    const int db = ::open(native(b).constData(), O_RDONLY | O_CLOEXEC);
    const bool opened = da >= 0 && db >= 0 && fa.open(da, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) &&
                        fb.open(db, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (!opened) {
        if (da >= 0 && !fa.isOpen())
            ::close(da);
        if (db >= 0 && !fb.isOpen())
            ::close(db);
        return false;
    }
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
    QStringList folders{staged};
    while (!folders.isEmpty()) {
        const QString folder = folders.takeLast();
        for (const QString &name : NativeName::entries(folder)) {
            const QString path = PathRules::join(folder, name);
            struct stat st;
            if (::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
                folders.append(path);
            else
                moved.append(path);
        }
    }
    // In name order, so a merge cut short and finished later goes the same way.
    moved.sort();
    for (const QString &from : std::as_const(moved)) {
        const QString destination = PathRules::join(target, PathRules::relative(from, staged));
        const QString folder = PathRules::dirName(destination);
        // The outermost folder this file needs that the target lacks.
        QString firstNew = folder;
        while (PathRules::isUnder(PathRules::dirName(firstNew), target) && !present(PathRules::dirName(firstNew)))
            firstNew = PathRules::dirName(firstNew);
        const bool made = !present(folder);
        if (!RestoreSwap::makeFolderInside(folder, target, error))
            return false;
        if (made)
            narrowNewFolders(firstNew, folder);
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
    return Record::save(m_recordPath, phase, stages, m_started);
}

// A folder that stays in place: what it holds besides the data folder is replaced (when it is not
// one of the never-emptied folders), and the record says so before the staged files are moved in
// one by one, so a start never empties it again over restored files.
bool RestoreSwap::mergeStage(RestoreStage &stage, FileResult *error)
{
    const Kept kept{&m_keptInside, &m_trashedInside, &m_replacedInside};
    if (stage.emptyFirst && !stage.emptied) {
        for (const QString &name : NativeName::entries(stage.target)) {
            const QString path = PathRules::join(stage.target, name);
            if (path != stage.staged && !Record::holdsKept(path, m_kept))
                discard(path, kept);
        }
        stage.emptied = true;
        if (const FileResult saved = saveRecord("swapping"); !saved) {
            *error = saved;
            return false;
        }
    }
    return mergeInto(stage.staged, stage.target, kept, error);
}

// What is left of a restored copy that could not be moved in stays whole under a visible name.
QString RestoreSwap::keepRestoredCopy(const RestoreStage &stage)
{
    const QString copy = Record::visibleBeside(
        stage.merge ? PathRules::join(stage.target, QStringLiteral("tavrelune")) : stage.target, kRestoredMark);
    const QString kept = renamePath(stage.staged, copy) ? copy : stage.staged;
    m_restoredCopies.append(kept);
    return kept;
}

QStringList RestoreSwap::replaced() const
{
    QStringList out;
    for (const RestoreStage &stage : stages) {
        if (stage.swapped && stage.existed)
            out.append(stage.target);
    }
    return out + m_replacedInside;
}

FileResult RestoreSwap::recordStaging()
{
    m_started = QDateTime::currentSecsSinceEpoch();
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
        if (stage.merge && !mergeStage(stage, &error)) {
            if (present(stage.staged))
                keepRestoredCopy(stage);
            releaseTrashSlots();
            return error;
        }
    }
    releaseTrashSlots();
    return FileResult::success();
}

void RestoreSwap::discardStaging()
{
    for (const RestoreStage &stage : std::as_const(stages)) {
        if (stage.isFolder)
            removeTree(stage.staged);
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
            removeTree(stage.staged);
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
            if (present(stage.staged) && !mergeStage(stage, &error)) {
                qCWarning(lcBackup).noquote() << error.error;
                resumed->errors.append(error.error);
                resumed->leftInPlace.append(QString());
                resumed->restoredBeside.append(keepRestoredCopy(stage));
                continue;
            }
            removeTree(stage.staged);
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
    if (!resumed->completed)
        resumed->replaced = m_replacedInside;
    resumed->keptBeside = keptBeside();
    resumed->inTrash = inTrash();
    return !putBackAny;
}

// A Trash slot is reserved (its ".trashinfo" written) just before the item is moved in, so a kill
// between the two leaves a record of nothing. Those of this restore are known by what the swap
// record proves: written since it began, naming one of its places, and with no item.
void RestoreSwap::removeOrphanTrashRecords() const
{
    if (m_started <= 0)
        return; // a record from before restores noted when they began
    QSet<QString> recorded;
    QSet<QString> trashes;
    for (const RestoreStage &stage : stages) {
        if (!stage.trashInfo.isEmpty())
            recorded.insert(stage.trashInfo);
        if (const QString trash = Trash::existingFolderFor(stage.target); !trash.isEmpty())
            trashes.insert(trash);
    }
    for (const QString &trash : std::as_const(trashes)) {
        const QString infoFolder = PathRules::join(trash, QStringLiteral("info"));
        const QStringList names =
            QDir(infoFolder).entryList({QStringLiteral("*.trashinfo")}, QDir::Files | QDir::Hidden);
        for (const QString &name : names) {
            const QString info = PathRules::join(infoFolder, name);
            struct stat st;
            if (recorded.contains(info) || ::lstat(native(info).constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
                qint64(st.st_mtim.tv_sec) < m_started ||
                present(PathRules::join(trash, QStringLiteral("files/") + name.chopped(10))))
                continue;
            const QString place = Record::trashInfoPath(info);
            const bool ours = std::any_of(stages.cbegin(), stages.cend(), [&](const RestoreStage &stage) {
                return stage.merge ? PathRules::isSameOrUnder(place, stage.target)
                                   : place == PathRules::normalize(stage.target);
            });
            if (ours && QFile::remove(info))
                qCInfo(lcBackup).noquote()
                    << QStringLiteral("Removed the Trash record of an item never moved: ") + info;
        }
    }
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
        RestoreSwap swap(known.kept);
        swap.m_recordPath = path;
        swap.m_started = read.started;
        swap.stages = read.stages;
        // Trash records a killed run wrote for items it never moved would take their names.
        swap.removeOrphanTrashRecords();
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
    // By the names' bytes: a folder name need not be UTF-8.
    QString existing = folder;
    QStringList missing;
    while (!present(existing) && PathRules::isUnder(existing, inside)) {
        missing.prepend(existing);
        existing = PathRules::dirName(existing);
    }
    if (!PathRules::isSameOrUnder(NativeName::canonical(existing), NativeName::canonical(inside))) {
        *error =
            FileResult::failure(QStringLiteral("Refusing to write through a link: ") + NativeName::display(folder));
        return false;
    }
    struct stat st;
    if (::stat(native(existing).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = FileResult::failure(QStringLiteral("Cannot create the folder ") + NativeName::display(folder), ENOTDIR,
                                     QFileDevice::WriteError);
        return false;
    }
    for (const QString &path : std::as_const(missing)) {
        if (::mkdir(native(path).constData(), 0777) != 0 && errno != EEXIST) {
            *error = FileResult::failure(QStringLiteral("Cannot create the folder ") + NativeName::display(folder),
                                         errno, QFileDevice::WriteError);
            return false;
        }
    }
    return true;
}
