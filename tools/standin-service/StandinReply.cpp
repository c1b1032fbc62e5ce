#include "StandinReply.h"

#include <QHttpServerResponse>
#include <QThread>
#include <QtConcurrent>
#include <atomic>

namespace {
QHttpServerResponse toResponse(const StandinReply &reply)
{
    QHttpServerResponse response(reply.contentType, reply.body, QHttpServerResponse::StatusCode(reply.status));
    for (const auto &[name, value] : reply.headers)
        response.setHeader(name, value);
    return response;
}
} // namespace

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

QFuture<QHttpServerResponse> StandinReply::after(int delayMs, std::shared_ptr<std::atomic<bool>> stopping) const
{
    if (delayMs <= 0)
        return QtFuture::makeReadyFuture(toResponse(*this));
    const StandinReply copy = *this;
    return QtConcurrent::run([copy, delayMs, stopping] {
        for (int waited = 0; waited < delayMs && !(stopping && *stopping); waited += 20)
            QThread::msleep(20);
        return toResponse(copy);
    });
}
