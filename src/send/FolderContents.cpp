#include "send/FolderContents.h"

#include "common/DebugLog.h"
#include "send/ContentTexts.h"
#include "send/DirectoryListing.h"
#include "send/FileText.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {
bool collect(const QString &folder, QSet<QString> &walking, QStringList &files)
{
    bool ok = false;
    const QStringList names = DirectoryListing::names(folder, &ok);
    if (!ok) {
        debugLog(QStringLiteral("Error listing directory contents: ") + folder);
        return false;
    }
    const QDir dir(folder);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        const QFileInfo info(path);
        if (info.isFile()) {
            files.append(path);
        } else if (info.isDir()) {
            const QString id = DirectoryListing::identity(path);
            if (walking.contains(id))
                continue; // a link back into a folder being walked
            walking.insert(id);
            collect(path, walking, files);
            walking.remove(id);
        }
    }
    return true;
}
} // namespace

QStringList FolderContents::regularFilesUnder(const QString &folder, bool *ok)
{
    QStringList files;
    QSet<QString> walking{DirectoryListing::identity(folder)};
    *ok = collect(folder, walking, files);
    return files;
}

QString FolderContents::text(const QString &folder, const QString &label)
{
    bool ok = false;
    const QStringList files = regularFilesUnder(folder, &ok);
    QString result;
    for (const QString &path : files) {
        const FileText::ReadResult read = FileText::readFile(path);
        if (!read.text) {
            debugLog(QStringLiteral("Error reading file ") + path + QStringLiteral(": ") + read.error);
            continue;
        }
        result += ContentTexts::fileBlock(path, *read.text, label);
    }
    return result;
}
