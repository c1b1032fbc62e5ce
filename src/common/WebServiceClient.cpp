#include "common/WebServiceClient.h"

#include "common/AppConfig.h"
#include "common/ContextGuard.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {
int s_timeLimitMs = 0;

int timeLimit()
{
    return s_timeLimitMs > 0 ? s_timeLimitMs : WebServiceClient::kTimeLimitMs;
}

QString failureText(WebServiceReply::Failure failure)
{
    switch (failure) {
    case WebServiceReply::Failure::NotConfigured:
        return QStringLiteral("No web service is configured");
    case WebServiceReply::Failure::NotAllowed:
        return QStringLiteral("The web service address must use https");
    case WebServiceReply::Failure::TimedOut:
        return QStringLiteral("Request timed out");
    default:
        return QStringLiteral("Network error");
    }
}

void deliverLater(QObject *context, WebServiceReply::Failure failure, const WebServiceClient::Callback &done)
{
    WebServiceReply reply;
    reply.failure = failure;
    reply.errorText = failureText(failure);
    QTimer::singleShot(0, QCoreApplication::instance(), whileAlive(context, [reply, done] { done(reply); }));
}

WebServiceReply readReply(QNetworkReply *reply, bool timedOut)
{
    WebServiceReply out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut) {
        out.failure = WebServiceReply::Failure::TimedOut;
        out.errorText = failureText(out.failure);
        return out;
    }
    if (!status.isValid()) {
        out.failure = WebServiceReply::Failure::Network;
        out.errorText = reply->errorString();
        return out;
    }
    out.httpStatus = status.toInt();
    out.body = reply->readAll();
    bool ok = false;
    OrderedJson json = JsonFile::parse(out.body, nullptr, &ok);
    if (ok && json.is_object())
        out.object = std::move(json);
    return out;
}

void send(QNetworkRequest request, const QByteArray &verb, const QByteArray &body, QObject *context,
          const WebServiceClient::Callback &done)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const QString agent = AppConfig::value(QStringLiteral("userAgent"));
    if (!agent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, agent);

    QNetworkReply *reply =
        verb == "POST" ? WebServiceClient::network()->post(request, body) : WebServiceClient::network()->get(request);
    // An inactivity time-out would let a slowly trickling reply run on; this limit covers the
    // whole request.
    auto timedOut = std::make_shared<bool>(false);
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(timeLimit());

    auto deliver = whileAlive(context, [done](const WebServiceReply &result) { done(result); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, timedOut, deliver] {
        reply->deleteLater();
        deliver(readReply(reply, *timedOut));
    });
}
} // namespace

bool WebServiceClient::isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

QUrl WebServiceClient::serviceUrl(const QString &path, WebServiceReply::Failure *failure)
{
    QString base = AppConfig::value(QStringLiteral("webServiceBaseUrl")).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    auto fail = [failure](WebServiceReply::Failure f) {
        if (failure)
            *failure = f;
        return QUrl();
    };
    if (base.isEmpty())
        return fail(WebServiceReply::Failure::NotConfigured);
    const QUrl url(base + path, QUrl::StrictMode);
    if (!isAllowedUrl(url))
        return fail(WebServiceReply::Failure::NotAllowed);
    if (failure)
        *failure = WebServiceReply::Failure::None;
    return url;
}

QNetworkAccessManager *WebServiceClient::network()
{
    static QPointer<QNetworkAccessManager> s_network;
    if (!s_network)
        s_network = new QNetworkAccessManager(QCoreApplication::instance());
    return s_network;
}

namespace {
// The request for `path`, or nothing when the address may not be used (the caller is then told so).
std::optional<QNetworkRequest> requestFor(const QString &path, QObject *context, const WebServiceClient::Callback &done)
{
    WebServiceReply::Failure failure;
    const QUrl url = WebServiceClient::serviceUrl(path, &failure);
    if (url.isEmpty()) {
        deliverLater(context, failure, done);
        return std::nullopt;
    }
    return QNetworkRequest(url);
}
} // namespace

void WebServiceClient::postJson(const QString &path, const OrderedJson &body, QObject *context, Callback done)
{
    std::optional<QNetworkRequest> request = requestFor(path, context, done);
    if (!request)
        return;
    request->setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    send(*request, "POST", JsonFile::dump(body), context, done);
}

void WebServiceClient::get(const QString &path, const QString &bearerToken, QObject *context, Callback done)
{
    std::optional<QNetworkRequest> request = requestFor(path, context, done);
    if (!request)
        return;
    // The service expects the JSON content type on its GETs too.
    request->setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (!bearerToken.isEmpty())
        request->setRawHeader("Authorization", "Bearer " + bearerToken.toUtf8());
    send(*request, "GET", {}, context, done);
}

void WebServiceClient::setTimeLimitForTesting(int ms)
{
    s_timeLimitMs = ms;
}
