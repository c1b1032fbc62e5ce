#include "send/FolderStructure.h"

#include "common/LogCategories.h"
#include "send/ContentTexts.h"
#include "send/DirectoryListing.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
const QString kFolderMarker = QStringLiteral("\u251c\u2500\u2500 ");
const QString kFileMarker = QStringLiteral("\u2502   \u251c\u2500\u2500 ");
const QString kIndent = QStringLiteral("      ");

QString withoutTrailingSlashes(const QString &path)
{
    qsizetype end = path.size();
    while (end > 0 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    return path.left(end);
}

DirectoryTreeNode errorNode()
{
    return DirectoryTreeNode{QStringLiteral("Error"), false, {}};
}

using Walking = QSet<DirectoryListing::Identity>;

// `dir` is clean (no "//", "." or trailing "/"), so each entry's path is one concatenation.
DirectoryTreeNode traverseListing(const QString &name, const QString &dir, const DirectoryListing::Listing &listing,
                                  Walking &walking)
{
    DirectoryTreeNode node{name, false, {}};
    node.children.reserve(listing.entries.size());
    const QString prefix = dir == QLatin1String("/") ? dir : dir + QLatin1Char('/');
    for (const DirectoryListing::Entry &entry : listing.entries) {
        if (entry.kind == DirectoryListing::Kind::file) {
            node.children.push_back(DirectoryTreeNode{entry.name, true, {}});
            continue;
        }
        if (entry.kind != DirectoryListing::Kind::folder)
            continue;
        const QString path = prefix + entry.name;
        DirectoryListing::Failure failure;
        const std::optional<DirectoryListing::Listing> sub = DirectoryListing::list(path, &failure);
        if (!sub) {
            qCWarning(lcSend).noquote() << QStringLiteral("Error listing directory: ") + path;
            node.children.push_back(errorNode());
        } else if (walking.contains(sub->identity)) {
            // A link back into a folder on the current path shows as an empty folder.
            node.children.push_back(DirectoryTreeNode{entry.name, false, {}});
        } else {
            walking.insert(sub->identity);
            node.children.push_back(traverseListing(entry.name, path, *sub, walking));
            walking.remove(sub->identity);
        }
    }
    return node;
}

DirectoryTreeNode traverse(const QString &folder, Walking &walking)
{
    DirectoryListing::Failure failure;
    const std::optional<DirectoryListing::Listing> listing = DirectoryListing::list(folder, &failure);
    if (!listing) {
        qCWarning(lcSend).noquote() << (failure == DirectoryListing::Failure::missing
                                            ? QStringLiteral("Directory does not exist: ")
                                            : QStringLiteral("Error listing directory: ")) +
                                           folder;
        return errorNode();
    }
    walking.insert(listing->identity);
    return traverseListing(FolderStructure::directoryName(folder), QDir(folder).path(), *listing, walking);
}

void appendTree(QString &out, const DirectoryTreeNode &node, int depth)
{
    const QString indent = kIndent.repeated(depth);
    out += indent % kFolderMarker % node.name % QLatin1Char('\n');
    for (const DirectoryTreeNode &child : node.children) {
        if (child.isFile)
            out += indent % kFileMarker % child.name % QLatin1Char('\n');
        else
            appendTree(out, child, depth + 1);
    }
}
} // namespace

DirectoryTreeNode FolderStructure::traverseDirectory(const QString &folder)
{
    Walking walking;
    return traverse(folder, walking);
}

QString FolderStructure::buildTreeString(const DirectoryTreeNode &node, int depth)
{
    QString out;
    appendTree(out, node, depth);
    return out;
}

std::optional<QString> FolderStructure::recursivelyGetDirectoryTreeView(const QString &path, QString *error)
{
    QString why;
    if (path.isEmpty())
        why = QStringLiteral("Empty directory path");
    else if (!QFileInfo(path).isDir())
        why = QStringLiteral("Directory does not exist: ") + path;
    if (!why.isEmpty()) {
        qCWarning(lcSend).noquote() << why;
        if (error)
            *error = why;
        return std::nullopt;
    }
    return buildTreeString(traverseDirectory(path), 0);
}

QString FolderStructure::directoryName(const QString &path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed.isEmpty())
        return path.isEmpty() ? QString() : QStringLiteral("/");
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderStructure::parentFolder(const QString &path)
{
    const QString trimmed = withoutTrailingSlashes(path);
    if (trimmed.isEmpty())
        return path.isEmpty() ? QStringLiteral(".") : QStringLiteral("/");
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    const QString parent = withoutTrailingSlashes(trimmed.left(slash));
    return parent.isEmpty() ? QStringLiteral("/") : parent;
}

std::optional<QString> FolderStructure::text(const QString &path, const QString &label, QString *error)
{
    const std::optional<QString> tree = recursivelyGetDirectoryTreeView(path, error);
    if (!tree)
        return std::nullopt;
    return ContentTexts::folderStructure(path, parentFolder(path), *tree, label);
}
