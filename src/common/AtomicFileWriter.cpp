#include "common/AtomicFileWriter.h"

#include "common/AtomicFileDevice.h"
#include "common/ProcessUmask.h"

#include "common/PathGuard.h"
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
#include <utility>
#include <vector>

namespace {

QMutex s_turnMutex;
QWaitCondition s_turnFree;
QSet<QString> s_busyPaths;

// The temporary names of the writes under way, so a leftover sweep never takes one of them.
QMutex s_liveMutex;
QSet<QByteArray> s_liveTemps;

void setLive(const QByteArray &name, bool live)
{
    QMutexLocker lock(&s_liveMutex);
    if (live)
        s_liveTemps.insert(name);
    else
        s_liveTemps.remove(name);
}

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

QMutex s_roomMutex;
AtomicFileDevice::Room s_room;

qint64 roomFor(const QString &target)
{
    QMutexLocker lock(&s_roomMutex);
    return s_room ? s_room(target) : -1;
}

// The temporary file being written. Every write is checked for a short count and resumed until it
// is whole or the system fails it; the first failure sticks, so nothing after it is written.
class Output
{
public:
    Output(int fd, qint64 room) : m_fd(fd), m_room(room) {}

    bool writeAt(qint64 at, const QList<QByteArrayView> &pieces)
    {
        std::vector<iovec> vec;
        vec.reserve(size_t(std::min<qsizetype>(pieces.size(), IOV_MAX)));
        qsizetype next = 0;
        qsizetype offset = 0; // into pieces[next]
        while (m_error == 0 && next < pieces.size()) {
            vec.clear();
            for (qsizetype i = next; i < pieces.size() && vec.size() < size_t(IOV_MAX); ++i) {
                const qsizetype skip = i == next ? offset : 0;
                if (pieces[i].size() > skip)
                    vec.push_back({const_cast<char *>(pieces[i].data()) + skip, size_t(pieces[i].size() - skip)});
            }
            if (vec.empty())
                break;
            const ssize_t n = write(vec, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // A write that takes nothing makes no progress: the disk is full.
                m_error = n < 0 ? errno : ENOSPC;
                break;
            }
            at += n;
            m_end = std::max(m_end, at);
            qsizetype left = n;
            while (next < pieces.size() && left >= pieces[next].size() - offset) {
                left -= pieces[next].size() - offset;
                offset = 0;
                ++next;
            }
            offset += left;
        }
        return m_error == 0;
    }

    int error() const { return m_error; }
    qint64 end() const { return m_end; }

private:
    ssize_t write(std::vector<iovec> &vec, qint64 at)
    {
        if (m_room >= 0) {
            // As a nearly full disk does: what fits is written, then the next write fails.
            if (at >= m_room) {
                errno = ENOSPC;
                return -1;
            }
            size_t fits = size_t(m_room - at);
            for (size_t i = 0; i < vec.size(); ++i) {
                if (vec[i].iov_len >= fits) {
                    vec[i].iov_len = fits;
                    vec.resize(i + 1);
                    break;
                }
                fits -= vec[i].iov_len;
            }
        }
        return ::pwritev(m_fd, vec.data(), int(vec.size()), off_t(at));
    }

    int m_fd;
    qint64 m_room;
    qint64 m_end = 0;
    int m_error = 0;
};

// A device over the temporary file, for writers that seek. A zip's writer makes many small writes
// (a header field at a time), so runs of adjoining writes are gathered and written together:
// when the run is broken by a seek, when it is full, and when the producer asks
// (waitForBytesWritten) or is done. A failed write fails the device from then on, with the
// system's reason kept.
class OutputDevice : public QIODevice
{
public:
    explicit OutputDevice(Output &out) : m_out(out) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return std::max(m_out.end(), m_runAt + m_run.size()); }
    // Writes out the gathered run.
    bool waitForBytesWritten(int) override
    {
        if (!m_run.isEmpty()) {
            m_out.writeAt(m_runAt, {m_run});
            m_run.clear();
        }
        if (m_out.error() == 0)
            return true;
        setErrorString(qt_error_string(m_out.error()));
        return false;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 at = pos();
        if (!m_run.isEmpty() && (at != m_runAt + m_run.size() || m_run.size() + length > kRun))
            waitForBytesWritten(-1);
        if (m_out.error() != 0) {
            setErrorString(qt_error_string(m_out.error()));
            return -1;
        }
        if (length >= kRun) {
            if (m_out.writeAt(at, {QByteArrayView(data, length)}))
                return length;
            setErrorString(qt_error_string(m_out.error()));
            return -1;
        }
        if (m_run.isEmpty())
            m_runAt = at;
        m_run.append(data, length);
        return length;
    }

private:
    static constexpr qint64 kRun = 256 << 10;
    Output &m_out;
    QByteArray m_run;
    qint64 m_runAt = 0;
};

// Moves the finished temporary file into place; for a new file never over one that appeared.
int moveIntoPlace(int folder, const QByteArray &from, const QByteArray &to, AtomicFileWriter::Mode mode)
{
    if (mode == AtomicFileWriter::Mode::replace)
        return ::renameat(folder, from.constData(), folder, to.constData()) == 0 ? 0 : errno;
    if (::renameat2(folder, from.constData(), folder, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without RENAME_NOREPLACE: a hard link fails the same way when the name is taken.
    if (::linkat(folder, from.constData(), folder, to.constData(), 0) != 0)
        return errno;
    ::unlinkat(folder, from.constData(), 0);
    return 0;
}

class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    Fd(Fd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd &operator=(Fd &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A folder to write in. Opened for reading when we may (so it can be synced), else as a path only.
Fd openFolderAt(int at, const char *name, int extra)
{
    Fd fd(::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra));
    if (!fd.valid() && errno == EACCES)
        fd = Fd(::openat(at, name, O_PATH | O_DIRECTORY | O_CLOEXEC | extra));
    return fd;
}

// Walks to an absolute folder one component at a time, following no link and (when asked) making
// what is missing. A judged folder has its links resolved, so a link met now was put there since.
Fd walkToFolder(const QString &folder, bool create, int *error)
{
    Fd fd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const QString &segment : PathRules::split(folder)) {
        const QByteArray name = QFile::encodeName(segment);
        Fd next = openFolderAt(fd.get(), name.constData(), O_NOFOLLOW);
        if (!next.valid() && errno == ENOENT && create) {
            if (::mkdirat(fd.get(), name.constData(), 0777) != 0 && errno != EEXIST) {
                *error = errno;
                return {};
            }
            next = openFolderAt(fd.get(), name.constData(), O_NOFOLLOW);
        }
        if (!next.valid()) {
            // ELOOP stands for a link met on the way; a file where a folder should be is ENOTDIR.
            *error = errno;
            struct stat st
            {
            };
            if (*error == ENOTDIR || *error == ELOOP)
                *error = ::fstatat(fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)
                             ? ELOOP
                             : ENOTDIR;
            return {};
        }
        fd = std::move(next);
    }
    if (!fd.valid())
        *error = errno;
    return fd;
}

bool isReadableFolder(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && (flags & O_PATH) == 0;
}

FileWriteResult refusal()
{
    FileWriteResult result;
    result.refused = true;
    result.error = PathGuard::reasonText(PathGuard::Verdict::moved);
    return result;
}

// A judged path must still lead where it led, as a file or nothing, never through a final link.
bool stillLeadsThere(const QString &path, const QString &judgedTarget)
{
    return !judgedTarget.isEmpty() && PathGuard::resolvedTarget(path) == judgedTarget;
}

// The file at `name` in `folder`, read following no link; ESTALE when it is no longer the file
// `seen` described.
int readPrevious(int folder, const QByteArray &name, const struct stat &seen, QByteArray &bytes)
{
    const Fd fd(::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return errno;
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode) || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino)
        return ESTALE;
    bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(filled + 64 * 1024); // it grew meanwhile
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        filled += got;
    }
    bytes.resize(filled);
    return 0;
}

QString temporaryName()
{
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString name = QStringLiteral(".tavrelune-");
    for (int i = 0; i < 12; ++i)
        name += QLatin1Char(kDigits[QRandomGenerator::global()->bounded(36)]);
    return name + QStringLiteral(".tmp");
}

// Copies the finished temporary file over the target in place, after reserving its size.
int copyInPlace(int from, int to, off_t size)
{
    if (const int error = ::posix_fallocate(to, 0, size))
        return error;
    off_t done = 0;
    std::vector<char> buffer;
    while (done < size) {
        off_t in = done;
        off_t out = done;
        const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(size - done), 0);
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        // No copy in the kernel here: through a buffer.
        buffer.resize(1 << 20);
        const ssize_t got = ::pread(from, buffer.data(), std::min<size_t>(buffer.size(), size_t(size - done)), done);
        if (got <= 0)
            return got < 0 ? errno : EIO;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::pwrite(to, buffer.data() + written, size_t(got - written), done + written);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return errno;
            written += put;
        }
        done += got;
    }
    if (::ftruncate(to, size) != 0 || ::fdatasync(to) != 0)
        return errno;
    return 0;
}

FileWriteResult writeOutput(const QString &path, const std::function<bool(Output &, QString *)> &produce,
                            AtomicFileWriter::Mode mode, const QString &judgedTarget,
                            const AtomicFileWriter::Previous &previous);

} // namespace

FileWriteResult AtomicFileWriter::write(const QString &path, const QByteArray &bytes, Mode mode,
                                        const QString &judgedTarget, const Previous &previous)
{
    return write(path, QList<QByteArrayView>{bytes}, mode, judgedTarget, previous);
}

FileWriteResult AtomicFileWriter::write(const QString &path, const QList<QByteArrayView> &pieces, Mode mode,
                                        const QString &judgedTarget, const Previous &previous)
{
    return writeProduced(
        path, [&pieces](const Sink &sink, QString *) { return sink(pieces); }, mode, judgedTarget, previous);
}

FileWriteResult AtomicFileWriter::writeProduced(const QString &path, const Producer &produce, Mode mode,
                                                const QString &judgedTarget, const Previous &previous)
{
    return writeOutput(
        path,
        [&produce](Output &out, QString *why) {
            const Sink sink = [&out](const QList<QByteArrayView> &pieces) { return out.writeAt(out.end(), pieces); };
            return produce(sink, why);
        },
        mode, judgedTarget, previous);
}

FileWriteResult AtomicFileDevice::write(const QString &path, const Producer &produce, AtomicFileWriter::Mode mode)
{
    return writeOutput(path,
                       [&produce](Output &out, QString *why) {
                           OutputDevice device(out);
                           const bool produced = produce(device, why);
                           return device.waitForBytesWritten(-1) && produced;
                       },
                       mode, QString(), {});
}

void AtomicFileDevice::setRoomForTests(Room room)
{
    QMutexLocker lock(&s_roomMutex);
    s_room = std::move(room);
}

namespace {

FileWriteResult writeOutput(const QString &path, const std::function<bool(Output &, QString *)> &produce,
                            AtomicFileWriter::Mode mode, const QString &judgedTarget,
                            const AtomicFileWriter::Previous &previous)
{
    using Mode = AtomicFileWriter::Mode;
    if (path.isEmpty())
        return failure(ENOENT, QFileDevice::OpenError);
    const bool judged = !judgedTarget.isEmpty();
    // Through a link to the file it names, so the link stays a link. A judged path was resolved
    // when it was judged, and must still resolve the same.
    QString target = path;
    if (judged) {
        if (!stillLeadsThere(path, judgedTarget))
            return refusal();
        target = judgedTarget;
    } else if (mode == Mode::replace) {
        const QFileInfo info(path);
        if (info.isSymLink() && info.exists())
            target = info.canonicalFilePath();
    }
    const QByteArray name = QFile::encodeName(PathRules::baseName(target));
    const QString folderPath = PathRules::dirName(target);
    int folderError = 0;
    const Fd folder = judged ? walkToFolder(folderPath, false, &folderError)
                             : openFolderAt(AT_FDCWD, QFile::encodeName(folderPath).constData(), 0);
    if (!folder.valid()) {
        const int error = judged ? folderError : errno;
        if (judged && error == ELOOP)
            return refusal();
        return failure(error,
                       error == EACCES || error == EPERM ? QFileDevice::PermissionsError : QFileDevice::OpenError);
    }

    struct stat old
    {
    };
    bool exists = false;
    if (mode == Mode::replace) {
        // A judged target follows no final link: one planted since would have changed the resolution.
        exists = ::fstatat(folder.get(), name.constData(), &old, judged ? AT_SYMLINK_NOFOLLOW : 0) == 0;
        if (exists && judged && S_ISLNK(old.st_mode))
            return refusal();
        if (exists && !S_ISREG(old.st_mode))
            return failure(S_ISDIR(old.st_mode) ? EISDIR : EINVAL, QFileDevice::OpenError);
        // A file the user made read-only stays read-only, although its folder would let a rename
        // replace it.
        if (exists && ::faccessat(folder.get(), name.constData(), W_OK, AT_EACCESS) != 0)
            return failure(errno, QFileDevice::PermissionsError);
    }
    if (previous) {
        QByteArray bytes;
        if (exists) {
            const int error = readPrevious(folder.get(), name, old, bytes);
            if (error == ESTALE || error == ELOOP)
                return refusal(); // something else took the name since it was looked at
            if (error != 0)
                return failure(error, QFileDevice::ReadError);
        }
        if (!previous(exists ? &bytes : nullptr))
            return {};
    }

    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tempName = QFile::encodeName(temporaryName());
        setLive(tempName, true);
        // Owner-only until it is whole: the new content may be a secret (a 0600 file's), and a
        // crash leaves the temporary file behind until the next start.
        fd = ::openat(folder.get(), tempName.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            setLive(tempName, false);
            errno = error;
        }
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return failure(errno,
                       errno == EACCES || errno == EPERM ? QFileDevice::PermissionsError : QFileDevice::OpenError);
    // Ends the name's life once the temporary file is renamed or removed, whichever way we leave.
    struct LiveName
    {
        QByteArray name;
        ~LiveName() { setLive(name, false); }
    } const liveName{tempName};

    auto discard = [&] {
        ::close(fd);
        ::unlinkat(folder.get(), tempName.constData(), 0);
    };
    auto abandon = [&](int error, QFileDevice::FileError kind) {
        discard();
        return failure(error, kind);
    };
    // Several names of one file stay one file: it is updated in place rather than replaced.
    const bool inPlace = exists && old.st_nlink > 1;
    // Root writing someone else's file keeps its owner; for anyone else this is a no-op. The mode
    // comes after it (a change of owner clears the setuid and setgid bits) and after the content.
    if (exists && !inPlace && ::geteuid() == 0)
        (void)::fchown(fd, old.st_uid, old.st_gid);
    Output output(fd, roomFor(target));
    QString why;
    bool produced = false;
    try {
        produced = produce(output, &why);
    } catch (...) {
        discard();
        throw;
    }
    if (output.error() != 0)
        return abandon(output.error(), QFileDevice::WriteError);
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
    // What is on disk is what was written: a size that differs means a write was lost somewhere.
    const off_t size = off_t(output.end());
    struct stat written
    {
    };
    if (::fstat(fd, &written) != 0)
        return abandon(errno, QFileDevice::WriteError);
    if (written.st_size != size)
        return abandon(EIO, QFileDevice::WriteError);
    // The mode the file had, or a new file's usual one, once nothing more is written to it.
    if (!inPlace && ::fchmod(fd, exists ? mode_t(old.st_mode & 07777) : mode_t(0666 & ~processUmask())) != 0)
        return abandon(errno, QFileDevice::PermissionsError);
    if (inPlace) {
        const Fd out(::openat(folder.get(), name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!out.valid())
            return abandon(errno,
                           errno == EACCES || errno == EPERM ? QFileDevice::PermissionsError : QFileDevice::OpenError);
        if (const int error = copyInPlace(fd, out.get(), size))
            return abandon(error, error == ENOSPC || error == EDQUOT || error == EFBIG ? QFileDevice::ResizeError
                                                                                       : QFileDevice::WriteError);
        discard();
    } else {
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlinkat(folder.get(), tempName.constData(), 0);
            return failure(error, QFileDevice::WriteError);
        }
        if (const int error = moveIntoPlace(folder.get(), tempName, name, mode)) {
            ::unlinkat(folder.get(), tempName.constData(), 0);
            return failure(error, QFileDevice::RenameError);
        }
        if (isReadableFolder(folder.get()))
            ::fsync(folder.get());
    }
    FileWriteResult result;
    result.ok = true;
    result.replaced = exists;
    return result;
}

} // namespace

FileResult AtomicFileWriter::createFolders(const QString &judgedFolder)
{
    if (!PathGuard::isPlainAbsolute(judgedFolder) && judgedFolder != QLatin1String("/"))
        return FileResult::failure(QStringLiteral("Cannot create folder ") + judgedFolder, ENOENT,
                                   QFileDevice::OpenError);
    int error = 0;
    if (walkToFolder(judgedFolder, true, &error).valid())
        return FileResult::success();
    if (error == ELOOP)
        return FileResult::failure(PathGuard::reasonText(PathGuard::Verdict::moved));
    return FileResult::failure(QStringLiteral("Cannot create folder ") + judgedFolder, error, QFileDevice::OpenError);
}

FileResult AtomicFileWriter::removeJudged(const QString &path, const QString &judgedFolder)
{
    const QString folderPath = PathRules::dirName(path);
    if (judgedFolder.isEmpty() || PathGuard::resolvedTarget(folderPath) != judgedFolder)
        return FileResult::failure(PathGuard::reasonText(PathGuard::Verdict::moved));
    int error = 0;
    const Fd folder = walkToFolder(judgedFolder, false, &error);
    if (!folder.valid() && error == ELOOP)
        return FileResult::failure(PathGuard::reasonText(PathGuard::Verdict::moved));
    // A link at the name goes itself; what it points at stays.
    const QByteArray name = QFile::encodeName(PathRules::baseName(path));
    struct stat st
    {
    };
    if (folder.valid() && ::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode))
        return FileResult::failure(QStringLiteral("Cannot delete ") + path, EISDIR, QFileDevice::RemoveError);
    if (!folder.valid() || ::unlinkat(folder.get(), name.constData(), 0) != 0) {
        error = folder.valid() ? errno : error;
        return FileResult::failure(QStringLiteral("Cannot delete ") + path, error, QFileDevice::RemoveError);
    }
    if (isReadableFolder(folder.get()))
        ::fsync(folder.get());
    return FileResult::success();
}

bool AtomicFileWriter::removeLeftover(int folder, const QByteArray &name, qint64 beforeNs)
{
    QMutexLocker lock(&s_liveMutex);
    if (s_liveTemps.contains(name))
        return false;
    struct stat st
    {
    };
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    const qint64 modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return modifiedNs < beforeNs && ::unlinkat(folder, name.constData(), 0) == 0;
}

bool AtomicFileWriter::isTemporaryName(QStringView fileName)
{
    static constexpr QLatin1String kPrefix(".tavrelune-");
    static constexpr QLatin1String kSuffix(".tmp");
    if (fileName.size() != kPrefix.size() + 12 + kSuffix.size() || !fileName.startsWith(kPrefix) ||
        !fileName.endsWith(kSuffix))
        return false;
    const QStringView random = fileName.mid(kPrefix.size(), 12);
    return std::all_of(random.begin(), random.end(),
                       [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'); });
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
