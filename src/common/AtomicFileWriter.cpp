#include "common/AtomicFileWriter.h"

#include "common/PathRules.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QWaitCondition>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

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

bool writeAll(int fd, const QList<QByteArrayView> &pieces)
{
    // As many pieces as one call takes; a short write resumes inside the piece it stopped in.
    std::vector<iovec> vec;
    vec.reserve(size_t(std::min<qsizetype>(pieces.size(), IOV_MAX)));
    qsizetype next = 0;
    qsizetype offset = 0; // into pieces[next]
    while (next < pieces.size()) {
        vec.clear();
        for (qsizetype i = next; i < pieces.size() && vec.size() < size_t(IOV_MAX); ++i) {
            const qsizetype skip = i == next ? offset : 0;
            if (pieces[i].size() > skip)
                vec.push_back({const_cast<char *>(pieces[i].data()) + skip, size_t(pieces[i].size() - skip)});
        }
        if (vec.empty())
            return true;
        const ssize_t n = ::writev(fd, vec.data(), int(vec.size()));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        qsizetype left = n;
        while (next < pieces.size() && left >= pieces[next].size() - offset) {
            left -= pieces[next].size() - offset;
            offset = 0;
            ++next;
        }
        offset += left;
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
    return write(path, QList<QByteArrayView>{bytes}, mode);
}

FileWriteResult AtomicFileWriter::write(const QString &path, const QList<QByteArrayView> &pieces, Mode mode)
{
    return writeProduced(
        path, [&pieces](const Sink &sink, QString *) { return sink(pieces); }, mode);
}

FileWriteResult AtomicFileWriter::writeProduced(const QString &path, const Producer &produce, Mode mode)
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

    auto discard = [&] {
        ::close(fd);
        ::unlink(tempName.constData());
    };
    auto abandon = [&](int error, QFileDevice::FileError kind) {
        discard();
        return failure(error, kind);
    };
    if (exists) {
        if (::fchmod(fd, old.st_mode & 07777) != 0)
            return abandon(errno, QFileDevice::PermissionsError);
        // Root writing someone else's file keeps its owner; for anyone else this is a no-op.
        if (::geteuid() == 0)
            (void)::fchown(fd, old.st_uid, old.st_gid);
    }
    int writeError = 0;
    const Sink sink = [&](const QList<QByteArrayView> &pieces) {
        if (writeError == 0 && !writeAll(fd, pieces))
            writeError = errno;
        return writeError == 0;
    };
    QString why;
    bool produced = false;
    try {
        produced = produce(sink, &why);
    } catch (...) {
        discard();
        throw;
    }
    if (writeError != 0)
        return abandon(writeError, QFileDevice::WriteError);
    if (!produced) {
        // The bytes could not be made: no system call failed, the producer says why.
        discard();
        FileWriteResult failed;
        failed.error = why;
        return failed;
    }
    // The data and what is needed to read it back (the size); the rename and the folder's sync
    // below make the name durable.
    if (::fdatasync(fd) != 0)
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
