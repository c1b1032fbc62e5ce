#include "backup/BackupZipWorker.h"

#include "backup/BackupZipErrors.h"
#include "backup/NativeName.h"
#include "common/AtomicFileDevice.h"
#include "common/PathRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QUuid>
#include <QtConcurrent/QtConcurrentMap>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {
struct Source
{
    QString entryName; // before the "_" and the key
    QString path;
};

// One entry made ready off the writing thread: the file's bytes deflated (or stored when that is not
// smaller), with what the zip's headers need.
struct Packed
{
    QByteArray data;
    quint32 crc = 0;
    qint64 size = 0;
    quint32 externalAttr = 0; // the mode and type in the upper 16 bits, as unzip reads them
    int method = Z_DEFLATED;
    QDateTime modified;
    bool streamed = false; // too large to hold in memory: written by the writing thread
    FileResult status = FileResult::success();
};

// Files up to this size are packed whole in memory on the pool; larger ones are streamed.
constexpr qint64 kPackedFileLimit = 32 << 20;
// Input bytes and entries handed to the pool at once, which bounds the memory a backup holds.
constexpr qint64 kBatchBytes = 128 << 20;
constexpr int kBatchEntries = 1024;
// "Version made by" Unix, so unzip and our restore read the modes and links.
constexpr uint kOsUnix = 3;

BackupZipResult failure(const FileResult &why, const QString &zipPath, BackupEntryPaths map = {})
{
    BackupZipResult result;
    static_cast<FileResult &>(result) = why;
    result.zipPath = zipPath;
    result.key_id_value_original_path = std::move(map);
    return result;
}

BackupZipResult failure(const QString &error, const QString &zipPath)
{
    return failure(FileResult::failure(error), zipPath);
}

// Lists by the names' bytes, so a name that is not UTF-8 is backed up as it is, never skipped.
FileResult listFolder(const QString &top, const QString &excluded, QList<Source> *out)
{
    struct stat excludedStat;
    const bool excluding = !excluded.isEmpty() && ::stat(NativeName::encode(excluded).constData(), &excludedStat) == 0;
    QList<QPair<QString, QString>> pending{{top, QString()}}; // folder path, relative prefix
    while (!pending.isEmpty()) {
        const auto [folder, prefix] = pending.takeLast();
        int code = 0;
        const QStringList names = NativeName::entries(folder, false, &code);
        if (code != 0)
            return FileResult::failure(QStringLiteral("Cannot list the folder ") + NativeName::display(folder), code,
                                       QFileDevice::ReadError);
        // Sub-folders are visited after the files, in name order.
        QList<QPair<QString, QString>> subfolders;
        for (const QString &name : names) {
            const QString path = PathRules::join(folder, name);
            const QString relative = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
            struct stat st;
            if (::lstat(NativeName::encode(path).constData(), &st) != 0)
                continue; // gone since the listing
            // A link is kept as the link itself, never followed.
            if (S_ISLNK(st.st_mode)) {
                out->append({relative, path});
            } else if (S_ISDIR(st.st_mode)) {
                if (excluding && st.st_dev == excludedStat.st_dev && st.st_ino == excludedStat.st_ino)
                    continue;
                subfolders.prepend({path, relative});
            } else if (S_ISREG(st.st_mode)) {
                out->append({relative, path});
            }
        }
        pending.append(subfolders);
    }
    return FileResult::success();
}

// Opens a file to read by its name's bytes.
bool openToRead(QFile &file, const QString &path)
{
    const int fd = ::open(NativeName::encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

Packed pack(const QString &path)
{
    Packed packed;
    struct stat st;
    const QByteArray native = NativeName::encode(path);
    if (::lstat(native.constData(), &st) != 0) {
        packed.status = FileResult::failure(QStringLiteral("Cannot read ") + NativeName::display(path), errno,
                                            QFileDevice::ReadError);
        return packed;
    }
    packed.modified = QDateTime::fromSecsSinceEpoch(st.st_mtime);
    if (S_ISLNK(st.st_mode)) {
        QByteArray target(qsizetype(st.st_size > 0 ? st.st_size : PATH_MAX), Qt::Uninitialized);
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length < 0) {
            packed.status =
                FileResult::failure(QStringLiteral("Cannot read the link ") + path, errno, QFileDevice::ReadError);
            return packed;
        }
        target.truncate(qsizetype(length));
        packed.externalAttr = quint32(S_IFLNK | 0777) << 16;
        packed.method = 0;
        packed.size = target.size();
        packed.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(target.constData()), uInt(target.size())));
        packed.data = target;
        return packed;
    }
    packed.externalAttr = quint32(S_IFREG | (st.st_mode & 07777)) << 16;
    if (st.st_size > kPackedFileLimit) {
        packed.streamed = true;
        return packed;
    }
    QFile file;
    if (!openToRead(file, path)) {
        packed.status = FileResult::failure(QStringLiteral("Cannot read ") + NativeName::display(path), errno,
                                            QFileDevice::OpenError);
        return packed;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        packed.status = FileResult::failure(QStringLiteral("Cannot read ") + path, file, errno);
        return packed;
    }
    packed.size = bytes.size();
    packed.crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));

    z_stream stream{};
    const int started = deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (started != Z_OK) {
        packed.status = FileResult::failure(QStringLiteral("Cannot compress ") + path + QStringLiteral(": ") +
                                            QString::fromLatin1(zError(started)));
        return packed;
    }
    QByteArray deflated(qsizetype(deflateBound(&stream, uLong(bytes.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(deflated.data());
    stream.avail_out = uInt(deflated.size());
    const int status = deflate(&stream, Z_FINISH);
    const qsizetype length = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        packed.status = FileResult::failure(QStringLiteral("Cannot compress ") + path + QStringLiteral(": ") +
                                            QString::fromLatin1(zError(status)));
        return packed;
    }
    // Data that does not shrink is stored as it is, as zip does.
    if (length >= bytes.size()) {
        packed.method = 0;
        packed.data = bytes;
    } else {
        deflated.truncate(length);
        packed.data = deflated;
    }
    return packed;
}

// What went wrong while the archive was written, told once it is known why: a write the disk
// refused gives the system's reason (the archive's writer keeps it), anything else the zip
// library's own.
struct ZipFailure
{
    QString what;    // "Cannot write <archive> while adding <file>", or a whole message
    int zipCode = 0; // the zip library's code; 0 when `what` is whole (a source that cannot be read)
};

FileResult failed(const QString &what, int zipCode, ZipFailure *failure)
{
    failure->what = what;
    failure->zipCode = zipCode;
    return FileResult::failure(what);
}

// The archive's writer gathers small writes: an entry is on disk once they are written out.
FileResult flushed(QuaZip &zip, const QString &what, ZipFailure *failure)
{
    return zip.getIoDevice()->waitForBytesWritten(-1) ? FileResult::success() : failed(what, ZIP_ERRNO, failure);
}

// Writes an entry packed on the pool as it is (QuaZip's raw mode).
FileResult writePacked(QuaZip &zip, const QString &name, const QString &what, const Packed &packed, ZipFailure *failure)
{
    QuaZipNewInfo info(name);
    info.dateTime = packed.modified;
    info.externalAttr = packed.externalAttr;
    info.uncompressedSize = ulong(packed.size);
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, packed.crc, packed.method, packed.method ? 6 : 0, true))
        return failed(what, entry.getZipError(), failure);
    if (entry.write(packed.data) != packed.data.size())
        return failed(what, ZIP_ERRNO, failure);
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        return failed(what, entry.getZipError(), failure);
    return flushed(zip, what, failure);
}

// A large file is compressed while it is read, a chunk at a time.
FileResult writeStreamed(QuaZip &zip, const QString &name, const QString &path, const QString &what,
                         const Packed &packed, ZipFailure *failure)
{
    QFile source;
    if (!openToRead(source, path))
        return failed(FileResult::failure(QStringLiteral("Cannot read ") + NativeName::display(path), errno,
                                          QFileDevice::OpenError)
                          .error,
                      0, failure);
    QuaZipNewInfo info(name);
    info.dateTime = packed.modified;
    info.externalAttr = packed.externalAttr;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 6))
        return failed(what, entry.getZipError(), failure);
    QByteArray chunk;
    while (!source.atEnd()) {
        chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
            return failed(FileResult::failure(QStringLiteral("Cannot read ") + path, source, errno).error, 0, failure);
        if (entry.write(chunk) != chunk.size())
            return failed(what, ZIP_ERRNO, failure);
    }
    entry.close();
    if (entry.getZipError() != UNZ_OK)
        return failed(what, entry.getZipError(), failure);
    return flushed(zip, what, failure);
}

// Reads the finished archive's directory back: every entry must be listed in it.
FileResult readBack(const QString &zipPath, qsizetype entries)
{
    const QString what = QStringLiteral("The archive ") + zipPath + QStringLiteral(" does not read back: ");
    if (entries == 0) {
        // An archive without entries is only its end record, which the unzip library refuses.
        QFile file(zipPath);
        if (!file.open(QIODevice::ReadOnly))
            return FileResult::failure(what.chopped(2), file, errno);
        const QByteArray bytes = file.readAll();
        if (bytes.size() != 22 || !bytes.startsWith(QByteArrayLiteral("PK\x05\x06")))
            return FileResult::failure(what + BackupZipErrors::reason(UNZ_BADZIPFILE));
        return FileResult::success();
    }
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip))
        return FileResult::failure(what + BackupZipErrors::reason(zip.getZipError()));
    qsizetype listed = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile())
        ++listed;
    if (zip.getZipError() != UNZ_OK)
        return FileResult::failure(what + BackupZipErrors::reason(zip.getZipError()));
    if (listed != entries || zip.getEntriesCount() != entries)
        return FileResult::failure(what + QString::number(listed) + QStringLiteral(" of its ") +
                                   QString::number(entries) + QStringLiteral(" files are listed"));
    return FileResult::success();
}

// The next run of sources to pack together, from `from` on.
qsizetype batchEnd(const QList<Source> &sources, const QList<qint64> &sizes, qsizetype from)
{
    qint64 bytes = 0;
    qsizetype to = from;
    while (to < sources.size() && to - from < kBatchEntries) {
        const qint64 held = std::min(sizes.at(to), kPackedFileLimit);
        if (to > from && bytes + held > kBatchBytes)
            break;
        bytes += held;
        ++to;
    }
    return to;
}
} // namespace

BackupZipResult BackupZipWorker::zipBackupPaths(const BackupZipRequest &request, const Progress &progress)
{
    const QStringList &paths = request.paths;
    const QString &zipPath = request.zipPath;
    const QString &excludedFolder = request.excludedFolder;
    if (zipPath.isEmpty() || !PathRules::isAbsolute(zipPath))
        return failure(QStringLiteral("Invalid or empty zip path"), zipPath);

    const QString excluded = excludedFolder.isEmpty() ? QString() : QFileInfo(excludedFolder).canonicalFilePath();
    QList<Source> sources;
    // A path inside a listed folder (or listed twice) is backed up once, with that folder, as a
    // restore treats it: two entries for one file could never both be written back.
    QStringList listedFolders;
    for (const QString &path : paths) {
        if (QFileInfo(path).isDir())
            listedFolders.append(path);
    }
    QSet<QString> taken;
    for (const QString &path : paths) {
        if (path.isEmpty() || !PathRules::isAbsolute(path))
            return failure(QStringLiteral("Invalid path: ") + path, zipPath);
        const QString key = PathRules::normalize(path);
        if (taken.contains(key) || std::any_of(listedFolders.cbegin(), listedFolders.cend(),
                                               [&](const QString &f) { return PathRules::isUnder(key, f); }))
            continue;
        taken.insert(key);
        const QFileInfo info(path);
        if (info.isFile()) {
            sources.append({PathRules::baseName(path), path});
        } else if (info.isDir()) {
            if (const FileResult listed = listFolder(path, excluded, &sources); !listed)
                return failure(FileResult::failure(QStringLiteral("Zip creation failed: ") + listed.error, listed.os),
                               zipPath);
        } else {
            return failure(QStringLiteral("Path not found: ") + path, zipPath);
        }
    }
    // Sizes only shape the batches; a file that changes size meanwhile is read as it then is.
    QList<qint64> sizes;
    sizes.reserve(sources.size());
    for (const Source &source : std::as_const(sources)) {
        struct stat st;
        sizes.append(::lstat(NativeName::encode(source.path).constData(), &st) == 0 ? qint64(st.st_size) : 0);
    }

    // This thread packs too; one core is left for the UI thread, which shows the progress meanwhile.
    QThreadPool pool;
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 2));
    BackupEntryPaths map;
    map.reserve(sources.size());
    const qint64 total = sources.size();
    if (progress)
        progress(0, total);
    QDir().mkpath(PathRules::dirName(zipPath));
    // Streamed through the checked writer: the archive is in place only once every byte of it is
    // on disk, and never held in memory whole.
    FileResult status = FileResult::success();
    ZipFailure zipFailure;
    const QString cannotWrite = QStringLiteral("Cannot write ") + zipPath;
    const FileWriteResult written = AtomicFileDevice::write(zipPath, [&](QIODevice &file, QString *why) {
        QuaZip zip(&file);
        zip.setAutoClose(false); // the writer owns the device
        zip.setZip64Enabled(true);
        zip.setUtf8Enabled(true);
        zip.setOsCode(kOsUnix);
        if (!zip.open(QuaZip::mdCreate))
            status = failed(cannotWrite, zip.getZipError(), &zipFailure);
        // Entries are deflated on the pool a batch at a time and written in listing order.
        for (qsizetype from = 0; status && from < sources.size();) {
            const qsizetype to = batchEnd(sources, sizes, from);
            const QList<Source> batch = sources.mid(from, to - from);
            const QList<Packed> packed =
                QtConcurrent::blockingMapped(&pool, batch, [](const Source &source) { return pack(source.path); });
            for (qsizetype i = 0; i < batch.size(); ++i) {
                const Source &source = batch.at(i);
                const Packed &entry = packed.at(i);
                if (!entry.status) {
                    status = entry.status; // says what and why already
                    break;
                }
                const QString key = QUuid::createUuid().toString(QUuid::WithoutBraces);
                // Entry names are UTF-8; the record keeps the path's own bytes.
                const QString name = NativeName::display(source.entryName) + QLatin1Char('_') + key;
                const QString what = cannotWrite + QStringLiteral(" while adding ") + NativeName::display(source.path);
                status = entry.streamed ? writeStreamed(zip, name, source.path, what, entry, &zipFailure)
                                        : writePacked(zip, name, what, entry, &zipFailure);
                if (!status)
                    break;
                map.insert(key, source.path);
                if (progress)
                    progress(from + i + 1, total);
            }
            from = to;
        }
        if (zip.isOpen()) {
            // Writes the directory, without which nothing of the archive can be read.
            zip.close();
            if (status && zip.getZipError() != UNZ_OK)
                status = failed(cannotWrite + QStringLiteral(" while finishing it"), zip.getZipError(), &zipFailure);
            if (status)
                status = flushed(zip, cannotWrite + QStringLiteral(" while finishing it"), &zipFailure);
        }
        if (!status)
            *why = status.error;
        return bool(status);
    });
    if (written && status)
        status = readBack(zipPath, sources.size());
    else if (!status)
        // A write the disk refused is the reason, whatever the zip library made of it.
        status = zipFailure.zipCode == 0 ? status
                 : written.os.code != 0
                     ? FileResult::failure(zipFailure.what + QStringLiteral(": ") + written.os.text, written.os)
                     : FileResult::failure(zipFailure.what + QStringLiteral(": ") +
                                           BackupZipErrors::reason(zipFailure.zipCode));
    else
        status = FileResult::failure(cannotWrite + QStringLiteral(": ") + written.error, written.os);
    if (!status) {
        if (written)
            QFile::remove(zipPath);
        return failure(FileResult::failure(QStringLiteral("Zip creation failed: ") + status.error, status.os), zipPath,
                       std::move(map));
    }
    BackupZipResult result;
    static_cast<FileResult &>(result) = FileResult::success();
    result.zipPath = zipPath;
    result.size = QFileInfo(zipPath).size();
    result.key_id_value_original_path = std::move(map);
    return result;
}
