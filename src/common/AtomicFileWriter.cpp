#include "common/AtomicFileWriter.h"

#include "common/PathRules.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QWaitCondition>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex s_turnMutex;
QWaitCondition s_turnFree;
QSet<QString> s_busyPaths;

QString turnKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? PathRules::normalize(path) : canonical;
}

FileWriteResult failure(int error, QFileDevice::FileError kind)
{
    FileWriteResult result;
    result.os = OsError::fromErrno(error, kind);
    result.error = result.os.text;
    return result;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

// Moves the finished temporary file into place; for a new file never over one that appeared.
int moveIntoPlace(const QByteArray &from, const QByteArray &to, AtomicFileWriter::Mode mode)
{
    if (mode == AtomicFileWriter::Mode::replace)
        return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: a hard link fails the same way when the name is taken.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileWriteResult AtomicFileWriter::write(const QString &path, const QByteArray &bytes, Mode mode)
{
    if (path.isEmpty())
        return failure(ENOENT, QFileDevice::OpenError);
    // Through a link to the file it names, so the link stays a link.
    QString target = path;
    struct stat old
    {
    };
    bool exists = false;
    if (mode == Mode::replace) {
        const QFileInfo info(path);
        if (info.isSymLink() && info.exists())
            target = info.canonicalFilePath();
        exists = ::stat(QFile::encodeName(target).constData(), &old) == 0;
        if (exists && !S_ISREG(old.st_mode))
            return failure(S_ISDIR(old.st_mode) ? EISDIR : EINVAL, QFileDevice::OpenError);
        // A file the user made read-only stays read-only, although its folder would let a rename
        // replace it.
        if (exists && ::faccessat(AT_FDCWD, QFile::encodeName(target).constData(), W_OK, AT_EACCESS) != 0)
            return failure(errno, QFileDevice::PermissionsError);
    }
    const QByteArray targetName = QFile::encodeName(target);
    const QString folder = PathRules::dirName(target);
    const QByteArray folderName = QFile::encodeName(folder);

    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = QFile::encodeName(
            PathRules::join(folder, QStringLiteral(".") + PathRules::baseName(target) + QStringLiteral(".tavrelune-") +
                                        QString::number(QRandomGenerator::global()->generate(), 36)));
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failure(errno,
                       errno == EACCES || errno == EPERM ? QFileDevice::PermissionsError : QFileDevice::OpenError);

    auto abandon = [&](int error, QFileDevice::FileError kind) {
        ::close(fd);
        ::unlink(tempName.constData());
        return failure(error, kind);
    };
    if (exists) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(errno, QFileDevice::PermissionsError);
        // Root writing someone else's file keeps its owner; for anyone else this is a no-op.
        if (::geteuid() == 0)
            (void)::fchown(fd, old.st_uid, old.st_gid);
    }
    if (!writeAll(fd, bytes))
        return abandon(errno, QFileDevice::WriteError);
    if (::fsync(fd) != 0)
        return abandon(errno, QFileDevice::WriteError);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tempName.constData());
        return failure(error, QFileDevice::WriteError);
    }
    if (const int error = moveIntoPlace(tempName, targetName, mode)) {
        ::unlink(tempName.constData());
        return failure(error, QFileDevice::RenameError);
    }
    syncFolder(folderName);
    FileWriteResult result;
    result.ok = true;
    result.replaced = exists;
    return result;
}

AtomicFileWriter::PathTurn::PathTurn(const QString &path) : m_key(turnKey(path))
{
    QMutexLocker lock(&s_turnMutex);
    while (s_busyPaths.contains(m_key))
        s_turnFree.wait(&s_turnMutex);
    s_busyPaths.insert(m_key);
}

AtomicFileWriter::PathTurn::~PathTurn()
{
    QMutexLocker lock(&s_turnMutex);
    s_busyPaths.remove(m_key);
    s_turnFree.wakeAll();
}
