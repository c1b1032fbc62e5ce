#include "common/FileText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <qplatformdefs.h>
#include <sys/stat.h>
#include <unistd.h>

FileText::ReadResult FileText::readFile(const QString &path)
{
    ReadResult result;
    if (path.isEmpty())
        return result;
    if (!isValidFilePath(path)) {
        // A pipe or a device is there all the same: say so rather than "not found".
        QT_STATBUF st;
        const bool there = QT_STAT(QFile::encodeName(path).constData(), &st) == 0;
        result.missing = true;
        result.failure = there ? Failure::notRegular : Failure::missing;
        result.error = (there ? QStringLiteral("Not a regular file: ") : QStringLiteral("File not found: ")) + path;
        return result;
    }
    return readRegularFile(path);
}

FileText::ReadResult FileText::readRegularFile(const QString &path)
{
    ReadResult result;
    QByteArray bytes;
    if (!readRegularFileBytes(path, bytes, &result.error, &result.failure)) {
        result.missing = result.failure == Failure::missing || result.failure == Failure::notRegular;
        return result;
    }
    // The whole content as it stands: a byte-order mark stays, invalid UTF-8 is refused.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    try {
        QString text = decoder(bytes);
        if (decoder.hasError()) {
            result.failure = Failure::invalidText;
            result.error = QStringLiteral("the file is not UTF-8 text");
            return result;
        }
        result.text = std::move(text);
    } catch (const std::bad_alloc &) {
        result.failure = Failure::outOfMemory;
        result.error = QStringLiteral("Not enough memory");
    }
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

bool FileText::readRegularFileBytes(const QString &path, QByteArray &bytes, QString *error, Failure *failure,
                                    qint64 maxBytes)
{
    return readRegularFileBytes(QFile::encodeName(path), bytes, error, failure, maxBytes);
}

bool FileText::readRegularFileBytes(const QByteArray &nativePath, QByteArray &bytes, QString *error, Failure *failure,
                                    qint64 maxBytes)
{
    auto fail = [&](Failure what, QString why) {
        if (failure)
            *failure = what;
        if (error)
            *error = std::move(why);
        return false;
    };
    const QString path = QFile::decodeName(nativePath);
    // One open and one fstat: the kind is judged on the file that was opened. O_NONBLOCK keeps a
    // pipe put in the file's place from blocking the open; it changes nothing for a regular file.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const bool gone = errno == ENOENT || errno == ENOTDIR;
        return fail(gone ? Failure::missing : Failure::unreadable,
                    gone ? QStringLiteral("File not found: ") + path : qt_error_string(errno));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int why = errno;
        ::close(fd);
        return fail(Failure::unreadable, qt_error_string(why));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(Failure::notRegular, QStringLiteral("Not a regular file: ") + path);
    }
    const auto tooLarge = [&] {
        ::close(fd);
        bytes = QByteArray();
        return fail(Failure::outOfMemory, QStringLiteral("File too large: ") + path);
    };
    if (maxBytes >= 0 && st.st_size > maxBytes)
        return tooLarge();
    qsizetype filled = 0;
    try {
        // One byte more than the size, so the read that sees the end needs no second buffer.
        bytes.resize(qsizetype(st.st_size) + 1);
        for (;;) {
            if (filled == bytes.size()) {
                // The file grew since fstat, or is one that never ends.
                if (maxBytes >= 0 && filled > maxBytes)
                    return tooLarge();
                bytes.resize(filled + 64 * 1024);
            }
            const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                const int why = errno;
                ::close(fd);
                return fail(Failure::readError, qt_error_string(why));
            }
            if (got == 0)
                break;
            filled += got;
        }
    } catch (const std::bad_alloc &) {
        ::close(fd);
        bytes = QByteArray();
        return fail(Failure::outOfMemory, QStringLiteral("Not enough memory"));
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
