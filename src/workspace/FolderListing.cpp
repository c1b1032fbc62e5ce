#include "workspace/FolderListing.h"

#include "common/PathRules.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

// Ties between names that differ only in case fall back to the exact text, so the order is the
// same at every listing (re-listings merge by position).
int compareKeys(bool aFolder, const QString &aLower, const QString &aPath, bool bFolder, const QString &bLower,
                const QString &bPath)
{
    if (aFolder != bFolder)
        return aFolder ? -1 : 1;
    if (const int c = aLower.compare(bLower); c != 0)
        return c;
    return aPath.compare(bPath);
}

} // namespace

QList<FolderEntry> FolderListing::listFolderEntries(const QString &folder)
{
    struct Keyed
    {
        QString lower;
        FolderEntry entry;
    };
    std::vector<Keyed> keyed;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo(); // follows symbolic links
        if (!info.isDir() && !info.isFile())
            continue;
        FolderEntry entry{PathRules::join(folder, info.fileName()), info.fileName(), info.isDir()};
        keyed.push_back({entry.path.toLower(), std::move(entry)});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        return compareKeys(a.entry.isFolder, a.lower, a.entry.path, b.entry.isFolder, b.lower, b.entry.path) < 0;
    });
    QList<FolderEntry> out;
    out.reserve(qsizetype(keyed.size()));
    for (Keyed &k : keyed)
        out.append(std::move(k.entry));
    return out;
}

bool FolderListing::compareTreeEntries(const FolderEntry &a, const FolderEntry &b)
{
    return compareKeys(a.isFolder, a.path.toLower(), a.path, b.isFolder, b.path.toLower(), b.path) < 0;
}
