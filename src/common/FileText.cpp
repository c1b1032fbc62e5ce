#include "common/FileText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

FileText::ReadResult FileText::readFile(const QString &path)
{
    ReadResult result;
    if (path.isEmpty())
        return result;
    if (!isValidFilePath(path)) {
        result.missing = true;
        result.error = QStringLiteral("File not found: ") + path;
        return result;
    }
    return readRegularFile(path);
}

FileText::ReadResult FileText::readRegularFile(const QString &path)
{
    ReadResult result;
    QByteArray bytes;
    if (!readRegularFileBytes(path, bytes, &result.error, &result.missing))
        return result;
    result.text = decodeUtf8(bytes);
    if (!result.text)
        result.error = QStringLiteral("the file is not UTF-8 text");
    return result;
}

std::optional<QString> FileText::decodeUtf8(const QByteArray &bytes)
{
    // The whole content as it stands: a byte-order mark stays, invalid UTF-8 is refused.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool FileText::readRegularFileBytes(const QString &path, QByteArray &bytes, QString *error, bool *missing)
{
    auto fail = [&](bool nothingThere, QString why) {
        if (missing)
            *missing = nothingThere;
        if (error)
            *error = std::move(why);
        return false;
    };
    // One open and one fstat: the kind is judged on the file that was opened. O_NONBLOCK keeps a
    // pipe put in the file's place from blocking the open; it changes nothing for a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const bool gone = errno == ENOENT || errno == ENOTDIR;
        return fail(gone, gone ? QStringLiteral("File not found: ") + path : qt_error_string(errno));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(true, QStringLiteral("File not found: ") + path);
    }
    // One byte more than the size, so the read that sees the end needs no second buffer.
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(filled + 64 * 1024); // the file grew since fstat
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int why = errno;
            ::close(fd);
            return fail(false, qt_error_string(why));
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    bytes.truncate(filled);
    return true;
}

bool FileText::isValidFilePath(const QString &path)
{
    // Regular files only (links followed): reading a pipe or a device would never end.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool FileText::isValidDirectoryPath(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}
