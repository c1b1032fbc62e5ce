#pragma once

#include <QString>

// The limits every backup operation keeps on disk: backup folders and files are named from cleaned
// titles, and deletes happen only inside a direct child folder of the backups root.
class BackupPathGuard
{
public:
    // A title that can name a file: no "/" and no NUL.
    static QString safeTitle(const QString &title);
    static bool holdsSeparator(const QString &name);

    // True when `path` names something directly inside `root` (never `root` itself), written
    // without "." or "..".
    static bool liesDirectlyIn(const QString &path, const QString &root);
    // True when `folder` is a real folder (not a link) directly inside `root`.
    static bool isBackupFolder(const QString &folder, const QString &root);
    // Deletes a backup folder with everything in it; refuses anything that is not a backup folder.
    static bool removeBackupFolder(const QString &folder, const QString &root, QString *error = nullptr);
};
