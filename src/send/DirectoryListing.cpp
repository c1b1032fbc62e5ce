#include "send/DirectoryListing.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {
DirectoryListing::Kind kindOfStat(const struct stat &st)
{
    if (S_ISREG(st.st_mode))
        return DirectoryListing::Kind::file;
    if (S_ISDIR(st.st_mode))
        return DirectoryListing::Kind::folder;
    return DirectoryListing::Kind::other;
}

DirectoryListing::Kind kindOf(DIR *dir, const dirent *entry)
{
    switch (entry->d_type) {
    case DT_REG:
        return DirectoryListing::Kind::file;
    case DT_DIR:
        return DirectoryListing::Kind::folder;
    case DT_LNK:
    case DT_UNKNOWN: {
        // Links are followed; a dangling one is no file and no folder.
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0)
            return DirectoryListing::Kind::other;
        return kindOfStat(st);
    }
    default:
        return DirectoryListing::Kind::other;
    }
}
} // namespace

std::optional<DirectoryListing::Listing> DirectoryListing::list(const QString &folder, Failure *failure)
{
    return list(QFile::encodeName(folder), failure);
}

QSet<DirectoryListing::Identity> DirectoryListing::enclosingFolders(const QByteArray &nativeFolder)
{
    QSet<Identity> found;
    int fd = ::open(nativeFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // ".." of "/" is "/" itself, which ends the climb.
    while (fd >= 0) {
        const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = up;
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0)
            break;
        const Identity id{quint64(st.st_dev), quint64(st.st_ino)};
        if (found.contains(id))
            break;
        found.insert(id);
    }
    if (fd >= 0)
        ::close(fd);
    return found;
}

std::optional<DirectoryListing::Listing> DirectoryListing::list(const QByteArray &nativeFolder, Failure *failure)
{
    // QDir cannot tell an unreadable folder from an empty one; opendir can.
    DIR *dir = ::opendir(nativeFolder.constData());
    if (!dir) {
        if (failure)
            *failure = (errno == ENOENT || errno == ENOTDIR) ? Failure::missing : Failure::unreadable;
        return std::nullopt;
    }
    Listing listing;
    struct stat self;
    if (::fstat(::dirfd(dir), &self) == 0)
        listing.identity = Identity{quint64(self.st_dev), quint64(self.st_ino)};

    struct Keyed
    {
        QString folded;
        Entry entry;
    };
    std::vector<Keyed> keyed;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        QByteArray raw(name);
        QString decoded = QString::fromUtf8(raw);
        QString folded = decoded.toLower();
        keyed.push_back(Keyed{std::move(folded), Entry{std::move(decoded), std::move(raw), kindOf(dir, entry)}});
    }
    ::closedir(dir);
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        const int folded = QString::compare(a.folded, b.folded, Qt::CaseSensitive);
        if (folded != 0)
            return folded < 0;
        const int shown = QString::compare(a.entry.name, b.entry.name, Qt::CaseSensitive);
        return shown != 0 ? shown < 0 : a.entry.rawName < b.entry.rawName;
    });
    listing.entries.reserve(keyed.size());
    for (Keyed &k : keyed)
        listing.entries.push_back(std::move(k.entry));
    return listing;
}
