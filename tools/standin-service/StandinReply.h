#pragma once

#include "common/JsonFile.h"

#include <QByteArray>
#include <QList>
#include <QPair>

class QHttpServerResponse;

// One reply of the stand-in as plain values, so it can be built when the request comes and sent
// after a delay.
struct StandinReply
{
    int status = 200;
    QByteArray contentType = QByteArrayLiteral("application/json");
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static StandinReply json(int status, const OrderedJson &object);
    static StandinReply redirect(const QByteArray &location);
    static StandinReply html(int status, const QByteArray &body);

    QHttpServerResponse response() const;
};
