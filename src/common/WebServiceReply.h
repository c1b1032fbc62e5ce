#pragma once

#include "common/JsonFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

// What came back from one call to the web service.
struct WebServiceReply
{
    enum class Failure {
        None,          // an HTTP reply arrived (whatever its status)
        NotConfigured, // no web service address is set
        NotAllowed,    // the address is neither https nor a loopback http one
        Network,       // no connection, TLS failure, reset, ...
        TimedOut,      // no complete reply within the time limit
        TooLarge,      // the reply was larger than the client takes
    };

    Failure failure = Failure::None;
    int httpStatus = 0; // 0 when no HTTP reply arrived
    QByteArray body;
    QString errorText;                 // why no reply arrived; never holds a token
    std::optional<OrderedJson> object; // the body, when it is a JSON object

    bool hasHttpReply() const { return failure == Failure::None; }
    // The reply's "status" text ("" when missing or not a text).
    QString status() const;
    // HTTP 200 with "status" "success".
    bool succeeded() const { return httpStatus == 200 && status() == QLatin1String("success"); }
};
