#include "common/InstanceLock.h"

#include "common/LogCategories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int kAnswerWaitMs = 2000;
const QByteArray kShowRequest = "show\n";
} // namespace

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
    // Named by the folder, so programs on other data folders do not meet; the runtime folder keeps
    // the socket private to the user.
    const QString canonical = QFileInfo(m_folder).canonicalFilePath();
    const QByteArray hash =
        QCryptographicHash::hash((canonical.isEmpty() ? m_folder : canonical).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/tavrelune-") + QString::fromLatin1(hash);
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
    QLocalSocket socket;
    socket.connectToServer(serverName());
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
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            auto read = [this, socket] {
                if (socket->canReadLine() && socket->readLine() == kShowRequest)
                    emit showRequested();
            };
            connect(socket, &QLocalSocket::readyRead, this, read);
            read();
        }
    });
}
