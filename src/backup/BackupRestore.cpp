#include "backup/BackupRestore.h"

#include "backup/BackupStore.h"
#include "common/DataFolder.h"
#include "common/DebugLog.h"
#include "common/PathRules.h"
#include "shell/Translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

namespace {
QVariantMap outcome(bool success, const QString &error, bool missing = false)
{
    return {
        {QStringLiteral("success"), success}, {QStringLiteral("missing"), missing}, {QStringLiteral("error"), error}};
}

bool samePlace(const QString &a, const QString &b)
{
    if (PathRules::normalize(a) == PathRules::normalize(b))
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The key of an entry is the text after its last underscore; names without one belong to no backup.
QString entryKey(QString name)
{
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const qsizetype underscore = name.lastIndexOf(QLatin1Char('_'));
    return underscore < 0 ? QString() : name.mid(underscore + 1);
}

// An archive without entries is only its end record; the unzip library refuses to open it.
bool isEmptyArchive(const QString &path)
{
    QFile file(path);
    if (file.size() != 22 || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return bytes.startsWith(QByteArrayLiteral("PK\x05\x06")) && bytes.mid(4).count('\0') == 18;
}

class Archive
{
public:
    explicit Archive(const QString &path) : m_zip(path), m_empty(isEmptyArchive(path)) {}

    bool open(QString *error)
    {
        if (m_empty)
            return true;
        if (m_zip.open(QuaZip::mdUnzip))
            return true;
        *error = QStringLiteral("The backup archive cannot be read (zip error ") +
                 QString::number(m_zip.getZipError()) + QLatin1Char(')');
        return false;
    }

    int entryCount() { return m_empty ? 0 : m_zip.getEntriesCount(); }

    // Calls `visit(name, file)` for the entries numbered `from` up to `to` (every entry by
    // default) in archive order; `file` is open for reading.
    bool forEach(const std::function<bool(const QString &, QuaZipFile &)> &visit, QString *error, qsizetype from = 0,
                 qsizetype to = -1)
    {
        if (m_empty)
            return true;
        qsizetype index = 0;
        for (bool more = m_zip.goToFirstFile(); more && (to < 0 || index < to); more = m_zip.goToNextFile()) {
            if (index++ < from)
                continue;
            QuaZipFile file(&m_zip);
            const QString name = m_zip.getCurrentFileName();
            if (!file.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("The backup archive is damaged at ") + name;
                return false;
            }
            if (!visit(name, file))
                return false;
        }
        if (m_zip.getZipError() != UNZ_OK) {
            *error = QStringLiteral("The backup archive is damaged (zip error ") +
                     QString::number(m_zip.getZipError()) + QLatin1Char(')');
            return false;
        }
        return true;
    }

private:
    QuaZip m_zip;
    bool m_empty;
};

// Reads an entry to its end: closing it then checks the CRC.
bool verifyEntry(const QString &name, QuaZipFile &file, QString *error)
{
    qint64 read = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty())
            break;
        read += chunk.size();
    }
    const qint64 expected = file.usize();
    file.close();
    if (file.getZipError() != UNZ_OK || read != expected) {
        *error = QStringLiteral("The backup archive is damaged at ") + name;
        return false;
    }
    return true;
}

// One thread's share of an archive: consecutive entries, read by a reader of its own.
struct Part
{
    qsizetype from = 0;
    qsizetype to = -1;     // -1: to the end of the list, wherever the directory ends
    QSet<QString> found;   // the recorded entries met (checking)
    QSet<QString> folders; // the folders made and checked (writing)
    QString error;         // "" when every entry went well
};

// A backup of thousands of files is read twice, checked whole and then written: both passes share
// the archive out among threads. `visit` gets each entry of a part in archive order and returns
// false (with the part's error set) to stop that part. The parts come back in archive order.
QList<Part> visitInParts(const QString &zipPath, int entries,
                         const std::function<bool(const QString &name, QuaZipFile &file, Part &part)> &visit)
{
    const int count = std::clamp(entries / 128, 1, std::max(1, QThread::idealThreadCount()));
    QList<Part> parts(count);
    for (int p = 0; p < count; ++p) {
        parts[p].from = qsizetype(entries) * p / count;
        parts[p].to = p + 1 < count ? qsizetype(entries) * (p + 1) / count : -1;
    }
    QtConcurrent::blockingMap(parts, [&zipPath, &visit](Part &part) {
        Archive archive(zipPath);
        if (!archive.open(&part.error))
            return;
        archive.forEach([&](const QString &name, QuaZipFile &file) { return visit(name, file, part); }, &part.error,
                        part.from, part.to);
    });
    return parts;
}

// The error nearest the start of the archive; "" when there is none.
QString firstError(const QList<Part> &parts)
{
    for (const Part &part : parts) {
        if (!part.error.isEmpty())
            return part.error;
    }
    return {};
}

struct Targets
{
    QStringList folders;
    QStringList files;

    // The recorded folder holding `path`; "" for a recorded single file.
    QString folderOf(const QString &path) const
    {
        for (const QString &folder : folders) {
            if (PathRules::isUnder(path, folder))
                return folder;
        }
        return {};
    }

    bool allows(const QString &path) const
    {
        if (!PathRules::isAbsolute(path) || PathRules::hasDotSegment(path))
            return false;
        for (const QString &file : files) {
            if (PathRules::normalize(file) == PathRules::normalize(path))
                return true;
        }
        return !folderOf(path).isEmpty();
    }
};

void emptyFolder(const QString &folder, const QString &kept)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    const QString keptCanonical = QFileInfo(kept).canonicalFilePath();
    for (const QFileInfo &entry : entries) {
        const QString path = PathRules::join(folder, entry.fileName());
        if (!kept.isEmpty() &&
            (PathRules::isSameOrUnder(kept, path) ||
             (!entry.isSymLink() && PathRules::isSameOrUnder(keptCanonical, entry.canonicalFilePath())))) {
            continue;
        }
        bool removed = true;
        if (entry.isSymLink() || entry.isFile())
            removed = QFile::remove(path); // a link goes, never what it points to
        else if (entry.isDir())
            removed = QDir(path).removeRecursively();
        if (!removed)
            debugLog(QStringLiteral("Cannot delete ") + path + QStringLiteral(" while restoring"));
    }
}

// Creates `folder` inside its recorded folder, refusing a link that leads out of it. A recorded
// single file ("" for `recordedFolder`) was chosen by the user and is written where it is.
bool makeFolderInside(const QString &folder, const QString &recordedFolder, QString *error)
{
    if (!recordedFolder.isEmpty()) {
        if (!QDir().mkpath(recordedFolder)) {
            *error = QStringLiteral("Cannot create the folder ") + recordedFolder;
            return false;
        }
        QString existing = folder;
        while (!QFileInfo::exists(existing) && PathRules::isUnder(existing, recordedFolder))
            existing = PathRules::dirName(existing);
        const QString inside = QFileInfo(recordedFolder).canonicalFilePath();
        if (!PathRules::isSameOrUnder(QFileInfo(existing).canonicalFilePath(), inside)) {
            *error = QStringLiteral("Refusing to write through a link: ") + folder;
            return false;
        }
    }
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("Cannot create the folder ") + folder;
        return false;
    }
    return true;
}

// Copies the rest of the entry into `out`; closing the entry checks its CRC.
bool copyEntry(QuaZipFile &entry, QFileDevice &out)
{
    bool written = true;
    while (written && !entry.atEnd()) {
        const QByteArray chunk = entry.read(1 << 20);
        if (chunk.isEmpty())
            break;
        written = out.write(chunk) == chunk.size();
    }
    entry.close();
    return written && entry.getZipError() == UNZ_OK;
}

// `readyFolders` holds the folders made and checked so far in this restore: a folder of thousands of
// files is checked once, not once for each of them.
bool writeEntry(QuaZipFile &entry, const QString &target, const QString &recordedFolder, QSet<QString> *readyFolders,
                QString *error)
{
    const QString folder = PathRules::dirName(target);
    if (!readyFolders->contains(folder)) {
        if (!makeFolderInside(folder, recordedFolder, error))
            return false;
        readyFolders->insert(folder);
    }
    if (!recordedFolder.isEmpty()) {
        if (QFileInfo(target).isSymLink())
            QFile::remove(target);
        // The recorded folders were just emptied, so their files are new: created exclusively (never
        // through a link) and without the flush to disk an atomic save does for every file, which made
        // restoring thousands of files many times slower than unzip. A file that could not be written
        // whole is removed, as an atomic save would leave nothing.
        QFile out(target);
        if (out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (copyEntry(entry, out) && out.flush()) {
                out.close();
                if (out.error() == QFileDevice::NoError)
                    return true;
            }
            *error = QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + out.errorString();
            out.close();
            QFile::remove(target);
            return false;
        }
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + out.errorString();
        return false;
    }
    if (!copyEntry(entry, out) || !out.commit()) {
        *error = QStringLiteral("Cannot write ") + target + QStringLiteral(": ") + out.errorString();
        return false;
    }
    return true;
}
} // namespace

QString BackupRestore::restoreBlockedMessage()
{
    if (BackupStore::instance().isAnyBackupProcessing())
        return translate(QStringLiteral("Cannot restore: One or more backups are still processing."));
    return {};
}

void BackupRestore::restoreBackup(const BackupZip &record, QObject *context,
                                  std::function<void(bool, const QString &)> done)
{
    QVariantMap map;
    for (auto it = record.key_id_value_original_path.cbegin(); it != record.key_id_value_original_path.cend(); ++it)
        map.insert(it.key(), it.value());
    QStringList protectedFolders{QStringLiteral("/"), QDir::homePath()};
    const QString dataFolder = DataFolder::root();
    if (!dataFolder.isEmpty())
        protectedFolders.append(dataFolder);
    const QVariantMap request{{QStringLiteral("zip_path"), record.file_path},
                              {QStringLiteral("key_id_value_original_path"), map},
                              {QStringLiteral("allowed_folders"), record.allowed_folders},
                              {QStringLiteral("allowed_files"), record.allowed_files},
                              {QStringLiteral("protected_folders"), protectedFolders},
                              {QStringLiteral("kept_folder"), dataFolder}};
    const QString label = record.user_label;
    QPointer<QObject> alive(context);
    QtConcurrent::run(&BackupRestore::restoreArchive, request)
        .then(&BackupStore::instance(), [alive, label, done](const QVariantMap &result) {
            if (!alive || !done)
                return;
            if (result.value(QStringLiteral("missing")).toBool())
                done(false, translateWith(QStringLiteral("Backup File Not Found %s"), {{QStringLiteral("%s"), label}}));
            else if (result.value(QStringLiteral("success")).toBool())
                done(true, translateWith(QStringLiteral("Restored %s successfully"), {{QStringLiteral("%s"), label}}));
            else
                done(false, fillInOrder(translate(QStringLiteral("Error restoring %s: %s")), QStringLiteral("%s"),
                                        {label, result.value(QStringLiteral("error")).toString()}));
        });
}

QVariantMap BackupRestore::restoreArchive(const QVariantMap &request)
{
    const QString zipPath = request.value(QStringLiteral("zip_path")).toString();
    const QVariantMap map = request.value(QStringLiteral("key_id_value_original_path")).toMap();
    const Targets targets{request.value(QStringLiteral("allowed_folders")).toStringList(),
                          request.value(QStringLiteral("allowed_files")).toStringList()};
    if (!QFileInfo(zipPath).isFile())
        return outcome(false, {}, true);

    // Nothing on disk changes until the whole archive has passed.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!targets.allows(it.value().toString()))
            return outcome(false, QStringLiteral("A recorded path lies outside the backed-up folders and files: ") +
                                      it.value().toString());
    }
    QString error;
    Archive archive(zipPath);
    if (!archive.open(&error))
        return outcome(false, error);
    const int entries = archive.entryCount();
    // Reading an entry to its end checks its CRC.
    const QList<Part> checked =
        visitInParts(zipPath, entries, [&map](const QString &name, QuaZipFile &file, Part &part) {
            const QString key = entryKey(name);
            if (!map.contains(key))
                return true;
            part.found.insert(key);
            return verifyEntry(name, file, &part.error);
        });
    error = firstError(checked);
    if (!error.isEmpty())
        return outcome(false, error);
    QSet<QString> found;
    for (const Part &part : checked)
        found.unite(part.found);
    if (found.size() != map.size())
        return outcome(false, QStringLiteral("The backup archive is missing ") +
                                  QString::number(map.size() - found.size()) + QStringLiteral(" of its files"));

    const QStringList protectedFolders = request.value(QStringLiteral("protected_folders")).toStringList();
    const QString kept = request.value(QStringLiteral("kept_folder")).toString();
    for (const QString &folder : targets.folders) {
        if (!QFileInfo(folder).isDir())
            continue;
        if (std::any_of(protectedFolders.cbegin(), protectedFolders.cend(),
                        [&](const QString &p) { return samePlace(folder, p); })) {
            debugLog(QStringLiteral("Not emptying ") + folder + QStringLiteral(" while restoring"));
            continue;
        }
        emptyFolder(folder, kept);
    }

    // A failure stops every part at its next entry.
    std::atomic_bool failed = false;
    const QList<Part> written = visitInParts(zipPath, entries, [&](const QString &name, QuaZipFile &file, Part &part) {
        const QString key = entryKey(name);
        if (!map.contains(key))
            return true;
        if (failed)
            return false;
        const QString target = map.value(key).toString();
        const QString recordedFolder = targets.folderOf(target);
        const bool ok = name.endsWith(QLatin1Char('/'))
                            ? makeFolderInside(target, recordedFolder, &part.error)
                            : writeEntry(file, target, recordedFolder, &part.folders, &part.error);
        if (!ok)
            failed = true;
        return ok;
    });
    error = firstError(written);
    return error.isEmpty() ? outcome(true, {}) : outcome(false, error);
}
