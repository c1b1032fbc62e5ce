#include "backup/Trash.h"

#include "backup/NativeName.h"
#include "common/AtomicFileWriter.h"
#include "common/PathRules.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray native(const QString &path)
{
    return NativeName::encode(path);
}

QString homeTrash()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : PathRules::join(data, QStringLiteral("Trash"));
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The device of `path`, or of its nearest existing folder when it does not exist yet.
bool deviceOf(QString path, dev_t *device)
{
    struct stat st;
    while (::lstat(native(path).constData(), &st) != 0) {
        const QString up = PathRules::dirName(path);
        if (errno != ENOENT || up == path)
            return false;
        path = up;
    }
    *device = st.st_dev;
    return true;
}

// A folder of the Trash, made when missing: it must be a real folder (never a link) of ours.
bool ensureOwnFolder(const QString &path, QString *why)
{
    const QByteArray name = native(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *why = path + QStringLiteral(": ") + systemText(errno);
        return false;
    }
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        *why = path + QStringLiteral(" is not a folder of this user");
        return false;
    }
    return true;
}

// The topmost folder of the mount that holds `path`.
QString mountTop(const QString &path, dev_t device)
{
    QString top = PathRules::dirName(path);
    for (QString up = PathRules::dirName(top); up != top; up = PathRules::dirName(top)) {
        struct stat st;
        if (::lstat(native(up).constData(), &st) != 0 || st.st_dev != device)
            break;
        top = up;
    }
    return top;
}

// The Trash folder for an item on `device`, made with its "files" and "info" folders.
QString trashFor(const QString &path, dev_t device, QString *top, QString *why)
{
    const QString home = homeTrash();
    dev_t homeDevice = 0;
    if (!home.isEmpty() && deviceOf(home, &homeDevice) && homeDevice == device) {
        // The folders above the Trash are the user's standard data folders.
        const QString parent = PathRules::dirName(home);
        if (!QDir().mkpath(parent)) {
            *why = QStringLiteral("Cannot create the folder ") + parent;
            return {};
        }
        top->clear();
        return ensureOwnFolder(home, why) ? home : QString();
    }
    *top = mountTop(path, device);
    const QString uid = QString::number(::getuid());
    const QString shared = PathRules::join(*top, QStringLiteral(".Trash"));
    struct stat st;
    if (::lstat(native(shared).constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        QString sharedWhy;
        const QString own = PathRules::join(shared, uid);
        if (ensureOwnFolder(own, &sharedWhy))
            return own;
    }
    const QString own = PathRules::join(*top, QStringLiteral(".Trash-") + uid);
    return ensureOwnFolder(own, why) ? own : QString();
}

// The ".trashinfo" text: the original path (relative to the mount's top for a mount's Trash) and
// when it was deleted.
QByteArray infoText(const QString &path, const QString &top)
{
    const QString recorded = top.isEmpty() ? path : PathRules::relative(path, top);
    // The name's own bytes, percent-encoded as file managers read them (it need not be UTF-8).
    return QByteArrayLiteral("[Trash Info]\nPath=") + NativeName::encode(recorded).toPercentEncoding("/") +
           QByteArrayLiteral("\nDeletionDate=") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}
} // namespace

Trash::Slot Trash::reserve(const QString &path, QString *why)
{
    QString reason;
    Slot slot;
    dev_t device = 0;
    QString top;
    QString trash;
    if (!deviceOf(path, &device))
        reason = path + QStringLiteral(": ") + systemText(errno);
    else
        trash = trashFor(path, device, &top, &reason);
    if (!trash.isEmpty() && ensureOwnFolder(PathRules::join(trash, QStringLiteral("files")), &reason) &&
        ensureOwnFolder(PathRules::join(trash, QStringLiteral("info")), &reason)) {
        // The slot's own name is UTF-8, as its record's file name must be; the record keeps the bytes.
        const QString base = NativeName::display(PathRules::baseName(path));
        const QByteArray text = infoText(path, top);
        // A name already taken in the Trash gets a number, as file managers do; a bounded search,
        // so a Trash that refuses every name ends it.
        for (int n = 1; n <= 1000 && !slot.isValid(); ++n) {
            const QString name = n == 1 ? base : base + QLatin1Char('.') + QString::number(n);
            const QString files = PathRules::join(trash, QStringLiteral("files/") + name);
            const QString info = PathRules::join(trash, QStringLiteral("info/") + name + QStringLiteral(".trashinfo"));
            const FileWriteResult written = AtomicFileWriter::write(info, text, AtomicFileWriter::Mode::createNew);
            if (!written.ok) {
                if (written.os.code == EEXIST)
                    continue;
                reason = written.error;
                break;
            }
            struct stat st;
            if (::lstat(native(files).constData(), &st) == 0) {
                QFile::remove(info);
                continue;
            }
            slot = {files, info};
        }
        if (!slot.isValid() && reason.isEmpty())
            reason = QStringLiteral("No free name in ") + trash;
    }
    if (why)
        *why = reason;
    return slot;
}

void Trash::release(const Slot &slot)
{
    struct stat st;
    if (slot.isValid() && ::lstat(native(slot.files).constData(), &st) != 0 && errno == ENOENT)
        QFile::remove(slot.info);
}

QString Trash::existingFolderFor(const QString &path)
{
    dev_t device = 0;
    if (!deviceOf(path, &device))
        return {};
    const QString home = homeTrash();
    dev_t homeDevice = 0;
    struct stat st;
    const auto isFolder = [&st](const QString &folder) {
        return ::lstat(native(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    };
    if (!home.isEmpty() && deviceOf(home, &homeDevice) && homeDevice == device)
        return isFolder(home) ? home : QString();
    const QString top = mountTop(path, device);
    const QString own = PathRules::join(top, QStringLiteral(".Trash/") + QString::number(::getuid()));
    if (isFolder(own))
        return own;
    const QString other = PathRules::join(top, QStringLiteral(".Trash-") + QString::number(::getuid()));
    return isFolder(other) ? other : QString();
}

QString Trash::homeFolder()
{
    return homeTrash();
}

bool Trash::holds(const QString &path)
{
    const QString files = PathRules::dirName(path);
    if (PathRules::baseName(files) != QLatin1String("files"))
        return false;
    const QString trash = PathRules::dirName(files);
    const QString uid = QString::number(::getuid());
    if (trash == homeTrash() || PathRules::baseName(trash) == QStringLiteral(".Trash-") + uid)
        return true;
    return PathRules::baseName(trash) == uid &&
           PathRules::baseName(PathRules::dirName(trash)) == QLatin1String(".Trash");
}
