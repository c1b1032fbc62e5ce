#include "backup/BackupZipWorker.h"

#include "common/PathRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUuid>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {
struct Source
{
    QString entryName; // before the "_" and the key
    QString path;
};

QVariantMap result(bool success, const QVariant &error, const QString &zipPath, qint64 size, const QVariantMap &map)
{
    return {{QStringLiteral("success"), success},
            {QStringLiteral("error"), error},
            {QStringLiteral("zip_path"), zipPath},
            {QStringLiteral("size"), size},
            {QStringLiteral("key_id_value_original_path"), map}};
}

QVariantMap failure(const QString &error, const QString &zipPath, const QVariantMap &map = {})
{
    return result(false, error, zipPath, 0, map);
}

bool listFolder(const QString &top, const QString &excluded, QList<Source> *out, QString *error)
{
    QList<QPair<QString, QString>> pending{{top, QString()}}; // folder path, relative prefix
    while (!pending.isEmpty()) {
        const auto [folder, prefix] = pending.takeLast();
        QDir dir(folder);
        if (!dir.isReadable()) {
            *error = QStringLiteral("Cannot list the folder ") + folder;
            return false;
        }
        const QFileInfoList infos =
            dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        // Sub-folders are visited after the files, in name order.
        QList<QPair<QString, QString>> subfolders;
        for (const QFileInfo &info : infos) {
            const QString path = PathRules::join(folder, info.fileName());
            const QString relative = prefix.isEmpty() ? info.fileName() : prefix + QLatin1Char('/') + info.fileName();
            if (info.isDir()) {
                if (info.isSymLink() || (!excluded.isEmpty() && info.canonicalFilePath() == excluded))
                    continue;
                subfolders.prepend({path, relative});
            } else if (info.isFile()) {
                out->append({relative, path});
            }
        }
        pending.append(subfolders);
    }
    return true;
}

bool addEntry(QuaZip &zip, const QString &name, const QString &path, QString *error)
{
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + source.errorString();
        return false;
    }
    QuaZipNewInfo info(name, path);
    info.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, info)) {
        *error = QStringLiteral("Cannot add ") + name + QStringLiteral(" (zip error ") +
                 QString::number(entry.getZipError()) + QLatin1Char(')');
        return false;
    }
    QByteArray chunk;
    while (!source.atEnd()) {
        chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            *error = QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + source.errorString();
            return false;
        }
        if (entry.write(chunk) != chunk.size()) {
            *error = QStringLiteral("Cannot write ") + name + QStringLiteral(": ") + entry.errorString();
            return false;
        }
    }
    entry.close();
    if (entry.getZipError() != UNZ_OK) {
        *error = QStringLiteral("Cannot write ") + name + QStringLiteral(" (zip error ") +
                 QString::number(entry.getZipError()) + QLatin1Char(')');
        return false;
    }
    return true;
}
} // namespace

QVariantMap BackupZipWorker::zipBackupPaths(const QVariantMap &request, const Progress &progress)
{
    const QStringList paths = request.value(QStringLiteral("paths")).toStringList();
    const QString zipPath = request.value(QStringLiteral("zip_path")).toString();
    const QString excludedFolder = request.value(QStringLiteral("excluded_folder")).toString();
    if (zipPath.isEmpty() || !PathRules::isAbsolute(zipPath))
        return failure(QStringLiteral("Invalid or empty zip path"), zipPath);

    const QString excluded = excludedFolder.isEmpty() ? QString() : QFileInfo(excludedFolder).canonicalFilePath();
    QList<Source> sources;
    QString error;
    for (const QString &path : paths) {
        if (path.isEmpty() || !PathRules::isAbsolute(path))
            return failure(QStringLiteral("Invalid path: ") + path, zipPath);
        const QFileInfo info(path);
        if (info.isFile()) {
            sources.append({PathRules::baseName(path), path});
        } else if (info.isDir()) {
            if (!listFolder(path, excluded, &sources, &error))
                return failure(QStringLiteral("Zip creation failed: ") + error, zipPath);
        } else {
            return failure(QStringLiteral("Path not found: ") + path, zipPath);
        }
    }

    QVariantMap map;
    const qint64 total = sources.size();
    if (progress)
        progress(0, total);
    QDir().mkpath(PathRules::dirName(zipPath));
    QSaveFile file(zipPath);
    if (!file.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("Zip creation failed: ") + file.errorString(), zipPath, map);
    {
        QuaZip zip(&file);
        zip.setAutoClose(false); // the save file is committed, never closed
        zip.setZip64Enabled(true);
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate)) {
            error = QStringLiteral("Cannot start the archive (zip error ") + QString::number(zip.getZipError()) +
                    QLatin1Char(')');
        }
        for (qint64 i = 0; error.isEmpty() && i < total; ++i) {
            const Source &source = sources.at(i);
            const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
            if (!addEntry(zip, source.entryName + QLatin1Char('_') + key, source.path, &error))
                break;
            map.insert(key, source.path);
            if (progress)
                progress(i + 1, total);
        }
        if (zip.isOpen()) {
            zip.close();
            if (error.isEmpty() && zip.getZipError() != UNZ_OK)
                error = QStringLiteral("Cannot finish the archive (zip error ") + QString::number(zip.getZipError()) +
                        QLatin1Char(')');
        }
    }
    if (error.isEmpty() && !file.commit())
        error = file.errorString();
    if (!error.isEmpty()) {
        file.cancelWriting();
        return failure(QStringLiteral("Zip creation failed: ") + error, zipPath, map);
    }
    return result(true, QVariant(), zipPath, QFileInfo(zipPath).size(), map);
}
