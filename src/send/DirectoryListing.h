#pragma once

#include <QString>
#include <QStringList>

// The names in one folder (no "." and ".."), sorted by lower-cased code units so every run of a
// folder walk gives the same text whatever order the file system returns.
class DirectoryListing
{
public:
    // False in `ok` when the folder cannot be opened (missing, not a folder, no permission).
    static QStringList names(const QString &folder, bool *ok);
    // The folder's own identity for loop checks: its path with every link resolved.
    static QString identity(const QString &folder);
};
