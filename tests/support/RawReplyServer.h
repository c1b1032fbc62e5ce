#pragma once

#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// How the raw server sends its body after the head.
enum class Pace {
    Once,         // the body, then the connection closes
    Flood,        // the body, then spaces as fast as they go, for ever
    FloodChunked, // the body, then big chunks of a chunked body, for ever
    Trickle,      // the body, then one byte every 50 ms, for ever
    Apart,        // the head alone, a moment later the body, then the connection closes
};

// Answers every request with `head` and then `body` at the given pace.
class RawReplyServer : public QTcpServer
{
public:
    // Big pieces, so a client that takes more than it should at once shows it.
    static constexpr qsizetype kPieceBytes = 8 * 1024 * 1024;

    RawReplyServer(QByteArray head, QByteArray body, Pace pace)
        : m_head(std::move(head)), m_body(std::move(body)), m_pace(pace)
    {
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                socket->setParent(this);
                ++m_connections;
                connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_closed; });
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    if (m_pace == Pace::Apart) {
                        // In a packet of its own, as a server that answers early sends it.
                        socket->write(m_head);
                        return QTimer::singleShot(100, socket, [this, socket] {
                            socket->write(m_body);
                            socket->disconnectFromHost();
                        });
                    }
                    socket->write(m_head + m_body);
                    switch (m_pace) {
                    case Pace::Apart:
                    case Pace::Once:
                        return socket->disconnectFromHost();
                    case Pace::Trickle: {
                        auto *timer = new QTimer(socket);
                        connect(timer, &QTimer::timeout, socket, [this, socket] {
                            socket->write(" ");
                            ++m_sent;
                        });
                        return timer->start(50);
                    }
                    case Pace::Flood:
                    case Pace::FloodChunked:
                        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] {
                            if (socket->bytesToWrite() >= kPieceBytes)
                                return;
                            const QByteArray piece(kPieceBytes, ' ');
                            socket->write(m_pace == Pace::Flood
                                              ? piece
                                              : QByteArray::number(kPieceBytes, 16) + "\r\n" + piece + "\r\n");
                            m_sent += piece.size();
                        });
                    }
                });
            }
        });
    }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:") + QString::number(serverPort()); }
    // Body bytes sent after the first piece.
    qint64 sent() const { return m_sent; }
    // Connections taken, and those of them the client has closed.
    int connections() const { return m_connections; }
    int closed() const { return m_closed; }

private:
    QByteArray m_head, m_body;
    Pace m_pace;
    qint64 m_sent = 0;
    int m_connections = 0;
    int m_closed = 0;
};
