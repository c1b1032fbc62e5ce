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
    // One open and one fstat: the kind is judged on the file that was opened. O_NONBLOCK keeps a
    // pipe put in the file's place from blocking the open; it changes nothing for a regular file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        result.missing = errno == ENOENT || errno == ENOTDIR;
        result.error = result.missing ? QStringLiteral("File not found: ") + path : qt_error_string(errno);
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        result.missing = true;
        result.error = QStringLiteral("File not found: ") + path;
        return result;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(filled + 64 * 1024); // the file grew since fstat
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.error = qt_error_string(errno);
            ::close(fd);
            return result;
        }
        if (got == 0)
            break;
        filled += got;
    }
    ::close(fd);
    bytes.truncate(filled);
    // The whole content as it stands: a byte-order mark stays, invalid UTF-8 is refused.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError()) {
        result.error = QStringLiteral("Invalid UTF-8");
        return result;
    }
    result.text = std::move(text);
    return result;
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
