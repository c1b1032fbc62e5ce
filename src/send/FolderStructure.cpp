#include "send/FolderStructure.h"

#include "common/LogCategories.h"
#include "send/ContentTexts.h"
#include "send/DirectoryListing.h"

#include <QDir>
#include <QFile>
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

using Entered = QSet<DirectoryListing::Identity>;

// `dir` is clean (no "//", "." or trailing "/"), so each entry's path is one concatenation.
DirectoryTreeNode traverseListing(const QString &name, const QByteArray &dir, const DirectoryListing::Listing &listing,
                                  Entered &entered)
{
    DirectoryTreeNode node{name, false, {}};
    node.children.reserve(listing.entries.size());
    const QByteArray prefix = dir == "/" ? dir : dir + '/';
    for (const DirectoryListing::Entry &entry : listing.entries) {
        if (entry.kind == DirectoryListing::Kind::file) {
            node.children.push_back(DirectoryTreeNode{entry.name, true, {}});
            continue;
        }
        if (entry.kind != DirectoryListing::Kind::folder)
            continue;
        const QByteArray path = prefix + entry.rawName;
        DirectoryListing::Failure failure;
        const std::optional<DirectoryListing::Listing> sub = DirectoryListing::list(path, &failure);
        if (!sub) {
            qCWarning(lcSend).noquote() << QStringLiteral("Error listing directory: ") + QFile::decodeName(path);
            node.children.push_back(errorNode());
        } else if (entered.contains(sub->identity)) {
            // A folder already in the tree, or one that holds it, shows by its name alone.
            node.children.push_back(DirectoryTreeNode{entry.name, false, {}});
        } else {
            entered.insert(sub->identity);
            node.children.push_back(traverseListing(entry.name, path, *sub, entered));
        }
    }
    return node;
}

DirectoryTreeNode traverse(const QString &folder)
{
    const QByteArray native = QFile::encodeName(QDir(folder).path());
    DirectoryListing::Failure failure;
    const std::optional<DirectoryListing::Listing> listing = DirectoryListing::list(native, &failure);
    if (!listing) {
        qCWarning(lcSend).noquote() << (failure == DirectoryListing::Failure::missing
                                            ? QStringLiteral("Directory does not exist: ")
                                            : QStringLiteral("Error listing directory: ")) +
                                           folder;
        return errorNode();
    }
    Entered entered = DirectoryListing::enclosingFolders(native);
    entered.insert(listing->identity);
    return traverseListing(FolderStructure::directoryName(folder), native, *listing, entered);
}

void appendTree(QString &out, const DirectoryTreeNode &node, int depth)
{
    const QString indent = kIndent.repeated(depth);
    out += indent % kFolderMarker % FolderStructure::shownName(node.name) % QLatin1Char('\n');
    for (const DirectoryTreeNode &child : node.children) {
        if (child.isFile)
            out += indent % kFileMarker % FolderStructure::shownName(child.name) % QLatin1Char('\n');
        else
            appendTree(out, child, depth + 1);
    }
}
} // namespace

DirectoryTreeNode FolderStructure::traverseDirectory(const QString &folder)
{
    return traverse(folder);
}

QString FolderStructure::shownName(const QString &name)
{
    const auto hidden = [](char32_t c) {
        // Controls break the line or drive the terminal; bidi marks and overrides make a name read
        // as another; line and paragraph separators break the line too.
        return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
               (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
    };
    bool any = false;
    for (const QChar c : name)
        any = any || hidden(c.unicode());
    if (!any)
        return name;
    QString out;
    out.reserve(name.size() + 8);
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!hidden(u))
            out += c;
        else if (u == u'\n')
            out += QLatin1String("\\n");
        else if (u == u'\r')
            out += QLatin1String("\\r");
        else if (u == u'\t')
            out += QLatin1String("\\t");
        else if (u < 0x100)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(u), 4, 16, QLatin1Char('0'));
    }
    return out;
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
