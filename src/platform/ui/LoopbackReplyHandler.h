#pragma once

#include <QOAuthOobReplyHandler>

class QTcpServer;
class QTcpSocket;

// Receives Google's answer on 127.0.0.1 and hands over the token endpoint's reply as it came
// (status and body), so that failures are reported and the ID token can be read from it, rather
// than dropped with a warning.
//
// Anything on this machine can connect to the listener, so it keeps to small limits: a few
// connections at a time (the rest wait unaccepted), a short request head, a time limit per
// connection, and an answer whose parameters repeat is refused rather than read by one of them.
class LoopbackReplyHandler : public QOAuthOobReplyHandler
{
    Q_OBJECT
public:
    static constexpr int kMaxConnections = 4;
    static constexpr int kMaxRequestHeadBytes = 8 * 1024;
    static constexpr int kConnectionTimeLimitMs = 10000;

    explicit LoopbackReplyHandler(QObject *parent = nullptr);
    ~LoopbackReplyHandler() override;

    QString callback() const override;
    void networkReplyFinished(QNetworkReply *reply) override;

    bool isListening() const;
    quint16 port() const;
    // Stops listening and closes every connection.
    void close();
    // Connections taken and not yet closed.
    int openConnectionCount() const { return m_open; }
    static void setConnectionTimeLimitForTesting(int ms); // 0 restores the default

signals:
    void tokenReplyFinished(int httpStatus, const QByteArray &body, const QString &networkError);

private:
    void takeConnections();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const QByteArray &status, const QByteArray &body);
    void connectionClosed(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    int m_open = 0;
};
