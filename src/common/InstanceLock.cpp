#include "common/InstanceLock.h"

#include "common/LogCategories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int kAnswerWaitMs = 2000;
const QByteArray kShowRequest = "show\n";
// A request is one short line; a client that sends more, or nothing for this long, is dropped.
constexpr qint64 kRequestLimit = 64;
constexpr int kIdleClientMs = 5000;

// `dir` exists (made here when missing), is a real folder rather than a link, belongs to this
// user and lets no one else in.
bool isPrivateFolder(const QByteArray &dir)
{
    if (::mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    if (::lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Ours, so no one else can have put anything in it unless its mode let them: such a folder is
    // emptied of its sockets by the listener before use, and closed to others here.
    if ((st.st_mode & 0777) != 0700 && ::chmod(dir.constData(), 0700) != 0)
        return false;
    return ::lstat(dir.constData(), &st) == 0 && (st.st_mode & 0777) == 0700 && st.st_uid == ::geteuid();
}
} // namespace

QString InstanceLock::privateSocketFolder()
{
    QStringList candidates;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        candidates.append(QFile::decodeName(runtime) + QStringLiteral("/tavrelune"));
    // Named by the user, not by anything another user could not compute, but checked: a folder
    // someone else made first is refused rather than used.
    candidates.append(QDir::tempPath() + QStringLiteral("/tavrelune-") + QString::number(::geteuid()));
    for (const QString &dir : candidates) {
        if (isPrivateFolder(QFile::encodeName(dir)))
            return dir;
    }
    return QString();
}

InstanceLock::InstanceLock(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder)
{
}

InstanceLock::~InstanceLock()
{
    // The file stays: removing it would let a later start lock a new file while an earlier one
    // still holds the old.
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString InstanceLock::serverName() const
{
    // Named by the folder, so programs on other data folders do not meet; the private folder keeps
    // the socket the user's own.
    const QString dir = privateSocketFolder();
    if (dir.isEmpty())
        return QString();
    const QString canonical = QFileInfo(m_folder).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash((canonical.isEmpty() ? m_folder : canonical).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    return dir + QStringLiteral("/instance-") + QString::fromLatin1(hash);
}

InstanceLock::Outcome InstanceLock::acquire()
{
    if (m_folder.isEmpty()) {
        m_error = QStringLiteral("no data folder");
        return Outcome::Unavailable;
    }
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(QLatin1String(kFileName)));
    // An existing file is opened as it is; a missing one is created empty. Nothing is written to it.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_lockFd = fd;
        listen();
        return Outcome::Held;
    }
    const int reason = errno;
    if (fd >= 0)
        ::close(fd);
    const bool held = fd >= 0 && reason == EWOULDBLOCK;
    if (askRunningToShow())
        return Outcome::Handed;
    if (held)
        return Outcome::Unreachable;
    m_error = QString::fromLocal8Bit(std::strerror(reason));
    return Outcome::Unavailable;
}

bool InstanceLock::askRunningToShow()
{
    const QString name = serverName();
    if (name.isEmpty()) {
        m_error = QStringLiteral("no private folder for the instance socket");
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(kAnswerWaitMs) && socket.write(kShowRequest) == kShowRequest.size() &&
        socket.waitForBytesWritten(kAnswerWaitMs)) {
        socket.disconnectFromServer();
        return true;
    }
    m_error = socket.errorString();
    return false;
}

void InstanceLock::listen()
{
    const QString name = serverName();
    if (name.isEmpty()) {
        qCWarning(lcCommon).noquote() << QStringLiteral(
            "Later starts cannot reach this one: no folder of this user's own for the socket");
        return;
    }
    // Whatever socket is left under this name belongs to a process that no longer holds the lock.
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        qCWarning(lcCommon).noquote() << QStringLiteral("Later starts cannot reach this one: ") +
                                             m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
}

void InstanceLock::serve(QLocalSocket *socket)
{
    socket->setReadBufferSize(kRequestLimit);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A client that holds its connection without asking is let go.
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    idle->start(kIdleClientMs);
    auto read = [this, socket] {
        if (!socket->canReadLine() && socket->bytesAvailable() < kRequestLimit)
            return; // the line is still coming
        const QByteArray line = socket->readLine(kRequestLimit + 1);
        if (line == kShowRequest) {
            emit showRequested();
        } else {
            QByteArray shown = line.left(32);
            for (char &c : shown)
                c = (c >= 0x20 && c < 0x7f) ? c : '?';
            qCWarning(lcCommon).noquote()
                << QStringLiteral("A later start sent a request this program does not know: ") +
                       QString::fromLatin1(shown);
        }
        // One request per connection.
        socket->abort();
        socket->deleteLater();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    read();
}
