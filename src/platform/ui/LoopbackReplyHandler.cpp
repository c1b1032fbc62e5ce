#include "platform/ui/LoopbackReplyHandler.h"

#include "common/BoundedReply.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {
int s_timeLimitMs = 0;

int connectionTimeLimit()
{
    return s_timeLimitMs > 0 ? s_timeLimitMs : LoopbackReplyHandler::kConnectionTimeLimitMs;
}

const char *const kBufferProperty = "requestHead";
const char *const kAnsweredProperty = "answered";

QByteArray pageText()
{
    return QByteArrayLiteral("<html><head><meta charset=\"utf-8\"><title>Tavrelune</title></head><body>"
                             "Tavrelune has received the sign-in. You can close this page.</body></html>");
}
} // namespace

void LoopbackReplyHandler::setConnectionTimeLimitForTesting(int ms)
{
    s_timeLimitMs = ms;
}

LoopbackReplyHandler::LoopbackReplyHandler(QObject *parent) : QOAuthOobReplyHandler(parent)
{
    m_server = new QTcpServer(this);
    // Connections beyond these wait in the system's queue until one here is done.
    m_server->setMaxPendingConnections(kMaxConnections);
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackReplyHandler::takeConnections);
    // Bound to 127.0.0.1 only: nothing on the network can deliver a code to us.
    m_server->listen(QHostAddress(QHostAddress::LocalHost), 0);
}

LoopbackReplyHandler::~LoopbackReplyHandler()
{
    close();
}

QString LoopbackReplyHandler::callback() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(port()) + QLatin1Char('/');
}

bool LoopbackReplyHandler::isListening() const
{
    return m_server->isListening();
}

quint16 LoopbackReplyHandler::port() const
{
    return m_server->serverPort();
}

void LoopbackReplyHandler::close()
{
    m_server->close();
    const QList<QTcpSocket *> sockets = findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        // An answered browser still gets its page: that connection closes itself once the page
        // is sent, or at its time limit.
        if (socket->property(kAnsweredProperty).toBool())
            continue;
        socket->disconnect(this);
        socket->abort();
        delete socket;
        --m_open;
    }
}

void LoopbackReplyHandler::takeConnections()
{
    while (m_open < kMaxConnections && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        socket->setParent(this);
        socket->setReadBufferSize(kMaxRequestHeadBytes);
        ++m_open;
        auto *limit = new QTimer(socket);
        limit->setSingleShot(true);
        connect(limit, &QTimer::timeout, socket, [socket] { socket->abort(); });
        limit->start(connectionTimeLimit());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { connectionClosed(socket); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
    if (m_open >= kMaxConnections)
        m_server->pauseAccepting();
}

void LoopbackReplyHandler::connectionClosed(QTcpSocket *socket)
{
    if (socket->parent() != this)
        return;
    socket->disconnect(this);
    socket->setParent(nullptr);
    socket->deleteLater();
    --m_open;
    if (m_server->isListening()) {
        m_server->resumeAccepting();
        takeConnections();
    }
}

void LoopbackReplyHandler::answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body)
{
    socket->disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    socket->setProperty(kAnsweredProperty, true);
    socket->write("HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}

void LoopbackReplyHandler::onReadyRead(QTcpSocket *socket)
{
    QByteArray head = socket->property(kBufferProperty).toByteArray();
    head += socket->read(kMaxRequestHeadBytes + 1 - head.size());
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > kMaxRequestHeadBytes)
            return answer(socket, "431 Request Header Fields Too Large", QByteArray());
        socket->setProperty(kBufferProperty, head);
        return;
    }
    socket->setProperty(kBufferProperty, QVariant());
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    if (requestLine.size() != 3 || requestLine.at(0) != "GET" || !requestLine.at(1).startsWith('/'))
        return answer(socket, "400 Bad Request", QByteArray());
    const QUrl target = QUrl::fromEncoded(requestLine.at(1));
    if (target.path() != QLatin1String("/"))
        return answer(socket, "404 Not Found", QByteArray());

    QVariantMap values;
    const QList<QPair<QString, QString>> items = QUrlQuery(target).queryItems(QUrl::FullyDecoded);
    for (const auto &[key, value] : items) {
        // Which of two states or codes would be the real one? Neither is taken.
        if (values.contains(key))
            return answer(socket, "400 Bad Request", QByteArray());
        values.insert(key, value);
    }
    answer(socket, "200 OK", pageText());
    emit callbackReceived(values);
}

void LoopbackReplyHandler::networkReplyFinished(QNetworkReply *reply)
{
    // The token reply is bounded in size and time by the manager that made it.
    BoundedReply *bounds = BoundedReply::of(reply);
    switch (bounds ? bounds->stop() : BoundedReply::Stop::None) {
    case BoundedReply::Stop::TooLarge:
        return emit tokenReplyFinished(0, {}, QStringLiteral("Google's token reply is too large"));
    case BoundedReply::Stop::TimedOut:
        return emit tokenReplyFinished(0, {}, QStringLiteral("Google's token endpoint did not answer in time"));
    case BoundedReply::Stop::Cancelled:
        return emit tokenReplyFinished(0, {}, QStringLiteral("Sign-in was cancelled"));
    case BoundedReply::Stop::None:
        break;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString error = status.isValid() ? QString() : reply->errorString();
    emit tokenReplyFinished(status.isValid() ? status.toInt() : 0, bounds ? bounds->takeBody() : QByteArray(), error);
}
