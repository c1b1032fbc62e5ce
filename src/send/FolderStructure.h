#pragma once

#include "send/DirectoryTreeNode.h"

#include <QString>
#include <optional>

// The folder structure text: a folder's path, its parent and a tree of everything below it.
// Built off the UI thread.
class FolderStructure
{
public:
    // The tree of `folder`; links to folders are followed, but each real folder is entered once: a
    // link to a folder already in the tree, or to one that holds `folder`, shows as an empty folder.
    static DirectoryTreeNode traverseDirectory(const QString &folder);
    // A name as the tree shows it: control characters and bidi marks written as escapes, so every
    // name stays on its line and reads as it is.
    static QString shownName(const QString &name);
    // "├── " lines for folders, "│   ├── " lines for files, six blanks per level.
    static QString buildTreeString(const DirectoryTreeNode &node, int depth);
    // None (with `error`) for an empty path or when no folder exists there.
    static std::optional<QString> recursivelyGetDirectoryTreeView(const QString &path, QString *error = nullptr);

    // The last part of the path, trailing "/" ignored; "/" for the root.
    static QString directoryName(const QString &path);
    // The path less its last part, trailing "/" ignored; "/" above a top-level folder, "." for a
    // bare name.
    static QString parentFolder(const QString &path);

    // The whole text sent for `path`; none when its tree cannot be built.
    static std::optional<QString> text(const QString &path, const QString &label, QString *error = nullptr);
};
