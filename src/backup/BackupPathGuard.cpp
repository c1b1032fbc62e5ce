#include "backup/BackupPathGuard.h"

#include "common/PathRules.h"

#include <QDir>
#include <QFileInfo>

QString BackupPathGuard::safeTitle(const QString &title)
{
    QString cleaned = title;
    cleaned.replace(QLatin1Char('/'), QLatin1Char('_'));
    cleaned.replace(QChar(u'\0'), QLatin1Char('_'));
    return cleaned;
}

bool BackupPathGuard::holdsSeparator(const QString &name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QChar(u'\0'));
}

bool BackupPathGuard::liesDirectlyIn(const QString &path, const QString &root)
{
    if (root.isEmpty() || !PathRules::isAbsolute(path) || PathRules::hasDotSegment(path))
        return false;
    return PathRules::dirName(PathRules::normalize(path)) == PathRules::normalize(root);
}

bool BackupPathGuard::isBackupFolder(const QString &folder, const QString &root)
{
    return liesDirectlyIn(folder, root) && !QFileInfo(folder).isSymLink();
}

bool BackupPathGuard::removeBackupFolder(const QString &folder, const QString &root, QString *error)
{
    if (!isBackupFolder(folder, root)) {
        if (error)
            *error = QStringLiteral("Refusing to delete outside the backups folder: ") + folder;
        return false;
    }
    if (!QFileInfo::exists(folder))
        return true;
    if (QDir(folder).removeRecursively())
        return true;
    if (error)
        *error = QStringLiteral("Cannot delete the folder ") + folder;
    return false;
}
