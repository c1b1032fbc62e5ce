#include "send/FolderStructure.h"

#include "common/DebugLog.h"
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

DirectoryTreeNode traverse(const QString &folder, QSet<QString> &walking)
{
    if (!QFileInfo(folder).isDir()) {
        debugLog(QStringLiteral("Directory does not exist: ") + folder);
        return errorNode();
    }
    bool ok = false;
    const QStringList names = DirectoryListing::names(folder, &ok);
    if (!ok) {
        debugLog(QStringLiteral("Error listing directory: ") + folder);
        return errorNode();
    }
    DirectoryTreeNode node{FolderStructure::directoryName(folder), false, {}};
    const QDir dir(folder);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        if (info.isFile()) {
            node.children.push_back(DirectoryTreeNode{name, true, {}});
        } else if (info.isDir()) {
            const QString id = DirectoryListing::identity(path);
            if (walking.contains(id)) {
                node.children.push_back(DirectoryTreeNode{FolderStructure::directoryName(path), false, {}});
                continue;
            }
            walking.insert(id);
            node.children.push_back(traverse(path, walking));
            walking.remove(id);
        }
    }
    return node;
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
    QSet<QString> walking{DirectoryListing::identity(folder)};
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
        debugLog(why);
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
