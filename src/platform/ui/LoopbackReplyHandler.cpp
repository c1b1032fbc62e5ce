#include "platform/ui/LoopbackReplyHandler.h"

#include <QHostAddress>
#include <QNetworkReply>

LoopbackReplyHandler::LoopbackReplyHandler(QObject *parent)
    // Bound to 127.0.0.1 only: nothing on the network can deliver a code to us.
    : QOAuthHttpServerReplyHandler(QHostAddress(QHostAddress::LocalHost), 0, parent)
{
    setCallbackText(QStringLiteral("Tavrelune has received the sign-in. You can close this page."));
}

void LoopbackReplyHandler::networkReplyFinished(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString error = status.isValid() ? QString() : reply->errorString();
    emit tokenReplyFinished(status.isValid() ? status.toInt() : 0, reply->readAll(), error);
}
