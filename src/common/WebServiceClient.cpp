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
    case WebServiceReply::Failure::NotAllowed:
        return QStringLiteral("The web service address must use https");
    case WebServiceReply::Failure::TimedOut:
        return QStringLiteral("Request timed out");
    case WebServiceReply::Failure::TooLarge:
        return QStringLiteral("The web service's reply is too large");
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

// What a finished transfer gave; the body is parsed later, off the UI thread.
WebServiceReply readReply(QNetworkReply *reply, bool timedOut, bool tooLarge, QByteArray body)
{
    WebServiceReply out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (timedOut || tooLarge) {
        out.failure = timedOut ? WebServiceReply::Failure::TimedOut : WebServiceReply::Failure::TooLarge;
        out.errorText = failureText(out.failure);
        return out;
    }
    if (!status.isValid()) {
        out.failure = WebServiceReply::Failure::Network;
        out.errorText = reply->errorString();
        return out;
    }
    out.httpStatus = status.toInt();
    out.body = std::move(body);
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

// The transfer's state, shared by its handlers.
struct Transfer
{
    QByteArray body;
    bool timedOut = false;
    bool tooLarge = false;
};

void send(QNetworkRequest request, const QByteArray &verb, const QByteArray &body, QObject *context,
          const WebServiceClient::Callback &done)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    const QString agent = AppConfig::value(QStringLiteral("userAgent"));
    if (!agent.isEmpty())
        request.setHeader(QNetworkRequest::UserAgentHeader, agent);

    QNetworkReply *reply =
        verb == "POST" ? WebServiceClient::network()->post(request, body) : WebServiceClient::network()->get(request);
    // The body is taken in small pieces as it comes, so a reply beyond the cap is stopped before
    // it is held whole.
    reply->setReadBufferSize(64 * 1024);
    auto transfer = std::make_shared<Transfer>();
    const auto refuse = [reply, transfer] {
        transfer->tooLarge = true;
        transfer->body.clear();
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > WebServiceClient::kMaxReplyBytes)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, transfer, refuse] {
        if (transfer->tooLarge || transfer->timedOut)
            return;
        if (transfer->body.size() + reply->bytesAvailable() > WebServiceClient::kMaxReplyBytes)
            return refuse();
        transfer->body += reply->readAll();
    });
    // An inactivity time-out would let a slowly trickling reply run on; this limit covers the
    // whole request.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, transfer] {
        transfer->timedOut = true;
        reply->abort();
    });
    timer->start(timeLimit());

    auto deliver = whileAlive(context, [done](const WebServiceReply &result) { done(result); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, transfer, deliver] {
        reply->deleteLater();
        if (!transfer->tooLarge && !transfer->timedOut) {
            if (transfer->body.size() + reply->bytesAvailable() > WebServiceClient::kMaxReplyBytes)
                transfer->tooLarge = true;
            else
                transfer->body += reply->readAll();
        }
        WebServiceReply result =
            readReply(reply, transfer->timedOut, transfer->tooLarge, std::exchange(transfer->body, QByteArray()));
        // Even a capped body can take a while to parse: that happens on the pool.
        QtConcurrent::run([result = std::move(result)]() mutable {
            parseBody(result);
            return result;
        }).then(QCoreApplication::instance(), [deliver](const WebServiceReply &parsed) { deliver(parsed); });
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
