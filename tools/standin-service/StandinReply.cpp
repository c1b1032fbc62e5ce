#include "StandinReply.h"

#include <QHttpServerResponse>

StandinReply StandinReply::json(int status, const OrderedJson &object)
{
    StandinReply r;
    r.status = status;
    r.body = JsonFile::dump(object);
    return r;
}

StandinReply StandinReply::redirect(const QByteArray &location)
{
    StandinReply r;
    r.status = 302;
    r.contentType = QByteArrayLiteral("text/plain");
    r.headers.append({QByteArrayLiteral("Location"), location});
    return r;
}

StandinReply StandinReply::html(int status, const QByteArray &body)
{
    StandinReply r;
    r.status = status;
    r.contentType = QByteArrayLiteral("text/html; charset=utf-8");
    r.body = body;
    return r;
}

QHttpServerResponse StandinReply::response() const
{
    QHttpServerResponse out(contentType, body, QHttpServerResponse::StatusCode(status));
    for (const auto &[name, value] : headers)
        out.setHeader(name, value);
    return out;
}
