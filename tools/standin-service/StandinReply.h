#pragma once

#include "common/JsonFile.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>

class QHttpServerResponse;

// One reply of the stand-in as plain values, so it can be built on the server's thread and sent
// after a delay from a worker.
struct StandinReply
{
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static StandinReply json(int status, const OrderedJson &object);
    static StandinReply redirect(const QByteArray &location);
    static StandinReply html(int status, const QByteArray &body);

    // Sent once `delayMs` has passed, without holding up the server's event loop.
    QFuture<QHttpServerResponse> after(int delayMs) const;

    // Makes waiting replies give up at once (when the server shuts down).
    static void stopWaiting();
};
