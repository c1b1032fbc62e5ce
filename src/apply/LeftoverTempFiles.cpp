#include "apply/LeftoverTempFiles.h"

#include "apply/InsertSettings.h"
#include "common/AtomicFileWriter.h"
#include "common/DataFolder.h"
#include "common/JsonFile.h"
#include "common/LogCategories.h"
#include "common/PathRules.h"
#include "workspace/Workspace.h"

#include <QFile>
#include <QRegularExpression>
#include <QtConcurrent>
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
    JsonFile::ReadResult read = JsonFile::read(path);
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

    void folder(const QString &path, bool beneath)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return;
        DIR *dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        QStringList below;
        while (budget > 0) {
            const dirent *entry = ::readdir(dir);
            if (!entry)
                break;
            --budget;
            const QString name = QFile::decodeName(entry->d_name);
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            unsigned char type = entry->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st
                {
                };
                if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
            }
            const QString child = PathRules::join(path, name);
            if (type == DT_DIR && beneath)
                below.append(child);
            else if (type == DT_REG && LeftoverTempFiles::isLeftoverName(name) &&
                     AtomicFileWriter::removeLeftover(child))
                removed.append(child);
        }
        ::closedir(dir);
        for (const QString &sub : below)
            folder(sub, true);
    }
};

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

QStringList LeftoverTempFiles::removeIn(const QList<Place> &places, int entryBudget)
{
    Sweep sweep;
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
        sweep.folder(place.folder, place.beneath);
        done.append(place);
    }
    return sweep.removed;
}

QFuture<QStringList> LeftoverTempFiles::removeAtStart()
{
    return QtConcurrent::run([places = places()] {
        const QStringList removed = removeIn(places);
        for (const QString &path : removed)
            qCInfo(lcApply).noquote() << QStringLiteral("Removed a temporary file left by an earlier run: ") + path;
        return removed;
    });
}

bool LeftoverTempFiles::isLeftoverName(QStringView fileName)
{
    if (AtomicFileWriter::isTemporaryName(fileName))
        return true;
    // Earlier versions named it after the target: "." + name + ".tavrelune-" + a random 32-bit
    // number in base 36, which has five to seven digits but about once in 2,500; shorter
    // suffixes could be words a user chose.
    static const QRegularExpression earlier(QStringLiteral("^\\..+\\.tavrelune-[0-9a-z]{5,7}$"));
    return earlier.match(fileName.toString()).hasMatch();
}
