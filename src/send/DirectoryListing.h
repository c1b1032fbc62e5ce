#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

// One folder's entries (no "." and ".."), sorted by lower-cased code units so every run of a
// folder walk gives the same text whatever order the file system returns. Entry kinds come from
// the listing itself; only links (and file systems that do not say) cost a stat.
class DirectoryListing
{
public:
    enum class Kind { file, folder, other };

    struct Entry
    {
        QString name;            // for showing: bytes that are no UTF-8 become replacement characters
        QByteArray rawName;      // the name's own bytes, for reaching the entry
        Kind kind = Kind::other; // links followed: a dangling link or a pipe is `other`
    };

    // The folder's own identity for loop checks; two paths name the same folder when these match.
    struct Identity
    {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity &other) const = default;
    };

    struct Listing
    {
        Identity identity;
        std::vector<Entry> entries;
    };

    enum class Failure { missing, unreadable };

    // None with `failure` set when the folder cannot be opened (missing, not a folder, no permission).
    static std::optional<Listing> list(const QString &folder, Failure *failure = nullptr);
    static std::optional<Listing> list(const QByteArray &nativeFolder, Failure *failure = nullptr);

    // The folders that hold `nativeFolder`, up to "/", by their real place whatever links the path
    // went through: a walk must not enter them, or a link to one would walk the folder again.
    static QSet<Identity> enclosingFolders(const QByteArray &nativeFolder);
};

inline size_t qHash(const DirectoryListing::Identity &id, size_t seed = 0)
{
    return qHashMulti(seed, id.device, id.inode);
}
