#pragma once

#include "common/JsonFile.h"
#include "common/WebServiceReply.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QObject;

// Calls to the web service at the setting `webServiceBaseUrl`: JSON bodies, a time limit on the
// whole request, https only (plain http only to this machine), TLS errors never ignored, and no
// redirect to another origin. Replies are capped in size and parsed off the UI thread. Nothing
// here logs a body, since bodies carry tokens.
class WebServiceClient
{
public:
    static constexpr int kTimeLimitMs = 10000;
    // The largest reply taken: well above the largest the service sends (the page script, at most
    // a few hundred KB). A larger one is refused as TooLarge.
    static constexpr qint64 kMaxReplyBytes = 4 * 1024 * 1024;
    using Callback = std::function<void(const WebServiceReply &)>;

    // POSTs `body` as compact JSON to the base address + `path`. `done` runs once, later, on the
    // calling thread, and only while `context` is alive.
    static void postJson(const QString &path, const OrderedJson &body, QObject *context, Callback done);
    // GETs base address + `path` (JSON content type), with a bearer token when one is given.
    static void get(const QString &path, const QString &bearerToken, QObject *context, Callback done);

    // The address of `path` under the base address; empty with `failure` and `why` set when it may
    // not be used.
    static QUrl serviceUrl(const QString &path, WebServiceReply::Failure *failure = nullptr, QString *why = nullptr);
    // https with a host, or http to a loopback host; no user name or password.
    static bool isAllowedUrl(const QUrl &url);
    // What is wrong with `address` as the address `what` names ("The web service address"), so the
    // user reads the real fault; "" when it may be used.
    static QString addressFault(const QString &address, const QString &what);
    static QString urlFault(const QUrl &url, const QString &what);

    static QNetworkAccessManager *network();
    static void setTimeLimitForTesting(int ms); // 0 restores the normal limit
};
