#include "common/WebServiceClient.h"

#include "common/AppConfig.h"
#include "common/BoundedReply.h"
#include "common/ContextGuard.h"
#include "common/HttpNetworkAccessManager.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>
#include <memory>
#include <utility>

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
    case WebServiceReply::Failure::TimedOut:
        return QStringLiteral("Request timed out");
    case WebServiceReply::Failure::TooLarge:
        return QStringLiteral("The web service's reply is too large");
    default:
        return QStringLiteral("Network error");
    }
}

void deliverLater(QObject *context, WebServiceReply::Failure failure, const QString &why,
                  const WebServiceClient::Callback &done)
{
    WebServiceReply reply;
    reply.failure = failure;
    reply.errorText = why;
    QTimer::singleShot(0, QCoreApplication::instance(), whileAlive(context, [reply, done] { done(reply); }));
}

// What a finished transfer gave; the body is parsed later, off the UI thread.
WebServiceReply readReply(QNetworkReply *reply, BoundedReply *bounds)
{
    WebServiceReply out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (bounds->stop() != BoundedReply::Stop::None) {
        out.failure = bounds->stop() == BoundedReply::Stop::TooLarge ? WebServiceReply::Failure::TooLarge
                                                                     : WebServiceReply::Failure::TimedOut;
        out.errorText = failureText(out.failure);
        return out;
    }
    if (!status.isValid()) {
        out.failure = WebServiceReply::Failure::Network;
        out.errorText = reply->errorString();
        return out;
    }
    out.httpStatus = status.toInt();
    out.body = bounds->takeBody();
    return out;
}

void parseBody(WebServiceReply &reply)
{
    if (!reply.hasHttpReply())
        return;
    bool ok = false;
    OrderedJson json = JsonFile::parse(reply.body, nullptr, &ok);
    if (ok && json.is_object())
        reply.object = std::move(json);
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
    // Capped as the bytes arrive, and limited in total time: a trickling reply cannot run on.
    BoundedReply *bounds = BoundedReply::attach(reply, WebServiceClient::kMaxReplyBytes, timeLimit());

    auto deliver = whileAlive(context, [done](const WebServiceReply &result) { done(result); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, bounds, deliver] {
        reply->deleteLater();
        WebServiceReply result = readReply(reply, bounds);
        // Even a capped body can take a while to parse: that happens on the pool.
        QtConcurrent::run([result = std::move(result)]() mutable {
            parseBody(result);
            return result;
        }).then(QCoreApplication::instance(), [deliver](const WebServiceReply &parsed) { deliver(parsed); });
    });
}
} // namespace

QString WebServiceClient::urlFault(const QUrl &url, const QString &what)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid())
        return what + QStringLiteral(" is not a valid address");
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return what + QStringLiteral(" must use https");
    if (url.host().isEmpty())
        return what + QStringLiteral(" has no host name");
    // "https://good.example@evil.example" goes to evil.example.
    if (!url.userInfo().isEmpty())
        return what + QStringLiteral(" must not contain a user name or password");
    if (scheme == QLatin1String("https"))
        return {};
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())
        return {};
    return what + QStringLiteral(" must use https");
}

QString WebServiceClient::addressFault(const QString &address, const QString &what)
{
    for (const QChar c : address) {
        if (c.category() == QChar::Separator_Space)
            return what + QStringLiteral(" contains a space");
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            return what + QStringLiteral(" contains a control character (such as a line break)");
    }
    if (address.isEmpty())
        return what + QStringLiteral(" is empty");
    return urlFault(QUrl(address, QUrl::StrictMode), what);
}

bool WebServiceClient::isAllowedUrl(const QUrl &url)
{
    return urlFault(url, QString()).isEmpty();
}

QUrl WebServiceClient::serviceUrl(const QString &path, WebServiceReply::Failure *failure, QString *why)
{
    QString base = AppConfig::value(QStringLiteral("webServiceBaseUrl")).trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    auto fail = [failure, why](WebServiceReply::Failure f, const QString &text) {
        if (failure)
            *failure = f;
        if (why)
            *why = text;
        return QUrl();
    };
    if (base.isEmpty())
        return fail(WebServiceReply::Failure::NotConfigured, failureText(WebServiceReply::Failure::NotConfigured));
    const QString fault = addressFault(base + path, QStringLiteral("The web service address"));
    if (!fault.isEmpty())
        return fail(WebServiceReply::Failure::NotAllowed, fault);
    if (failure)
        *failure = WebServiceReply::Failure::None;
    return QUrl(base + path, QUrl::StrictMode);
}

QNetworkAccessManager *WebServiceClient::network()
{
    static QPointer<QNetworkAccessManager> s_network;
    if (!s_network)
        s_network = new HttpNetworkAccessManager(QCoreApplication::instance());
    return s_network;
}

namespace {
// The request for `path`, or nothing when the address may not be used (the caller is then told so).
std::optional<QNetworkRequest> requestFor(const QString &path, QObject *context, const WebServiceClient::Callback &done)
{
    WebServiceReply::Failure failure;
    QString why;
    const QUrl url = WebServiceClient::serviceUrl(path, &failure, &why);
    if (url.isEmpty()) {
        deliverLater(context, failure, why, done);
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
