#include "send/DirectoryListing.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <dirent.h>

QStringList DirectoryListing::names(const QString &folder, bool *ok)
{
    QStringList result;
    // QDir cannot tell an unreadable folder from an empty one; opendir can.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        *ok = false;
        return result;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        result.append(QFile::decodeName(name));
    }
    ::closedir(dir);
    std::sort(result.begin(), result.end(), [](const QString &a, const QString &b) {
        const int folded = QString::compare(a.toLower(), b.toLower(), Qt::CaseSensitive);
        return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
    });
    *ok = true;
    return result;
}

QString DirectoryListing::identity(const QString &folder)
{
    return QFileInfo(folder).canonicalFilePath();
}
