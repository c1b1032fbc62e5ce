#include "common/InstanceLock.h"

#include "common/LogCategories.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace {
constexpr int kAnswerWaitMs = 2000;
const QByteArray kShowRequest = "show\n";
} // namespace

InstanceLock::InstanceLock(const QString &folder, QObject *parent) : QObject(parent), m_folder(folder)
{
}

InstanceLock::~InstanceLock() = default;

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
    auto lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(QLatin1String(kFileName)));
    // Only a dead owner makes a lock stale: a program that has run for days still holds it.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        listen();
        return Outcome::Held;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        m_error = lock->error() == QLockFile::PermissionError ? QStringLiteral("no permission to create the lock file")
                                                              : QStringLiteral("the lock file cannot be used");
        return Outcome::Unavailable;
    }
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (socket.waitForConnected(kAnswerWaitMs) && socket.write(kShowRequest) == kShowRequest.size() &&
        socket.waitForBytesWritten(kAnswerWaitMs)) {
        socket.disconnectFromServer();
        return Outcome::Handed;
    }
    m_error = socket.errorString();
    return Outcome::Unreachable;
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
