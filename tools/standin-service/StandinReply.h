#pragma once

#include "common/JsonFile.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QPair>
#include <atomic>
#include <memory>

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

    // Sent once `delayMs` has passed, without holding up the server's event loop; a wait ends
    // early once `stopping` is set (the server is going away).
    QFuture<QHttpServerResponse> after(int delayMs, std::shared_ptr<std::atomic<bool>> stopping = {}) const;
};
