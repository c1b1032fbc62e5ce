#pragma once

#include <QList>
#include <QString>

struct FolderEntry
{
    QString path;
    QString name;
    bool isFolder = false;
};

// One level of a folder for the project tree. Safe to run on a worker thread.
class FolderListing
{
public:
    // Folders first, then by lower-cased path in code-unit order. Empty for a missing or
    // unreadable folder; entries that are neither folder nor file (broken links) are left out.
    static QList<FolderEntry> listFolderEntries(const QString &folder);
    static bool compareTreeEntries(const FolderEntry &a, const FolderEntry &b);
};
