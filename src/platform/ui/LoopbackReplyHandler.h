#pragma once

#include <QOAuthHttpServerReplyHandler>

// Receives Google's answer on 127.0.0.1 and hands over the token endpoint's reply as it came
// (status and body), so that failures are reported and the ID token can be read from it, rather
// than dropped with a warning.
class LoopbackReplyHandler : public QOAuthHttpServerReplyHandler
{
    Q_OBJECT
public:
    explicit LoopbackReplyHandler(QObject *parent = nullptr);

    void networkReplyFinished(QNetworkReply *reply) override;

signals:
    void tokenReplyFinished(int httpStatus, const QByteArray &body, const QString &networkError);
};
