#include "common/HttpNetworkAccessManager.h"

#include "common/HttpReply.h"

QNetworkReply *HttpNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                       QIODevice *outgoingData)
{
    const QVariant asked = request.attribute(QNetworkRequest::RedirectPolicyAttribute);
    const auto policy = asked.isValid() ? QNetworkRequest::RedirectPolicy(asked.toInt()) : redirectPolicy();
    if (!HttpReply::takes(op, request, policy))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    // The program's bodies are a few KB, handed over whole.
    QByteArray body = outgoingData ? outgoingData->readAll() : QByteArray();
    const int timeout = request.transferTimeout() > 0 ? request.transferTimeout() : transferTimeout();
    return new HttpReply(op, request, std::move(body), policy, timeout, this);
}
