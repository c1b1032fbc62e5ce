#include "apply/LeftoverTempFiles.h"

#include "apply/InsertSettings.h"
#include "common/AtomicFileWriter.h"
#include "common/DataFolder.h"
#include "common/JsonFile.h"
#include "common/LogCategories.h"
#include "common/PathRules.h"
#include "workspace/Workspace.h"

#include <QFile>
#include <QtConcurrent>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the stored file holds, or nothing when it is missing or cannot be read.
OrderedJson storedJson(const QString &name)
{
    const QString path = DataFolder::file(name);
    if (path.isEmpty())
        return {};
    JsonFile::ReadResult read = JsonFile::read(path, JsonFile::kListBytes);
    return read.status == JsonFile::Status::Parsed ? std::move(read.json) : OrderedJson();
}

QStringList projectFolders()
{
    const OrderedJson json = storedJson(QStringLiteral("workspaces.json"));
    const OrderedJson *items = &json;
    if (json.is_object()) {
        const auto it = json.find("workspaces");
        items = it != json.end() ? &*it : nullptr;
    }
    QStringList folders;
    if (!items || !items->is_array())
        return folders;
    for (const OrderedJson &item : *items) {
        try {
            folders += Workspace::fromJson(item).importedProjectFolderPaths;
        } catch (...) {
            // A workspace the store would drop is not swept either.
        }
    }
    return folders;
}

void addAllowedPaths(QList<LeftoverTempFiles::Place> &places)
{
    const OrderedJson json = storedJson(QStringLiteral("insert_setting.json"));
    if (json.is_null())
        return;
    try {
        for (const AllowedPathSet &set : InsertSettings::fromJson(json).allowedPaths) {
            for (const QString &folder : set.allowedFolders)
                places.append({folder, true});
            for (const QString &file : set.allowedFilesPaths)
                places.append({PathRules::dirName(file), false});
        }
    } catch (...) {
        // Settings the store cannot read name no places.
    }
}

struct Sweep
{
    QStringList removed;
    int budget = 0;
    qint64 beforeNs = 0;

    // Takes `fd`, an open folder reached following no link; its subfolders are opened from it the
    // same way, so a folder swapped for a link meanwhile leads nowhere.
    void folder(int fd, const QString &path, bool beneath)
    {
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        QList<QByteArray> below;
        while (budget > 0) {
            const dirent *entry = ::readdir(dir);
            if (!entry)
                break;
            --budget;
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st
                {
                };
                if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            if (type == DT_DIR && beneath)
                below.append(name);
            else if (type == DT_REG && LeftoverTempFiles::isLeftoverName(QFile::decodeName(name)) &&
                     AtomicFileWriter::removeLeftover(::dirfd(dir), name, beforeNs))
                removed.append(PathRules::join(path, QFile::decodeName(name)));
        }
        for (const QByteArray &sub : below) {
            const int subFd = ::openat(::dirfd(dir), sub.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (subFd >= 0)
                folder(subFd, PathRules::join(path, QFile::decodeName(sub)), true);
        }
        ::closedir(dir);
    }
};

qint64 nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

} // namespace

QList<LeftoverTempFiles::Place> LeftoverTempFiles::places()
{
    QList<Place> places;
    const QString data = DataFolder::root();
    if (!data.isEmpty())
        places.append({data, true});
    for (const QString &folder : projectFolders())
        places.append({folder, true});
    addAllowedPaths(places);
    return places;
}

QStringList LeftoverTempFiles::removeIn(const QList<Place> &places, int entryBudget, qint64 beforeNs)
{
    Sweep sweep;
    sweep.beforeNs = beforeNs != 0 ? beforeNs : nowNs();
    QList<Place> done;
    for (const Place &place : places) {
        if (!PathRules::isAbsolute(place.folder) || PathRules::hasDotSegment(place.folder))
            continue;
        // A place inside one already swept in full is not walked twice.
        const bool covered = std::any_of(done.cbegin(), done.cend(), [&place](const Place &other) {
            return other.beneath
                       ? PathRules::isSameOrUnder(place.folder, other.folder)
                       : !place.beneath && PathRules::normalize(place.folder) == PathRules::normalize(other.folder);
        });
        if (covered)
            continue;
        sweep.budget = entryBudget;
        const int fd =
            ::open(QFile::encodeName(place.folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
            sweep.folder(fd, place.folder, place.beneath);
        done.append(place);
    }
    return sweep.removed;
}

QFuture<QStringList> LeftoverTempFiles::removeAtStart()
{
    // Whatever is modified from now on belongs to this run.
    return QtConcurrent::run([places = places(), startedNs = nowNs()] {
        const QStringList removed = removeIn(places, 200000, startedNs);
        for (const QString &path : removed)
            qCInfo(lcApply).noquote() << QStringLiteral("Removed a temporary file left by an earlier run: ") + path;
        return removed;
    });
}

bool LeftoverTempFiles::isLeftoverName(QStringView fileName)
{
    // No released version wrote any other name; a looser pattern would take users' files.
    return AtomicFileWriter::isTemporaryName(fileName);
}
