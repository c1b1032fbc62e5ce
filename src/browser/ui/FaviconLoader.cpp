#include "browser/ui/FaviconLoader.h"

#include "browser/FaviconRules.h"
#include "browser/ui/PageIconDecoder.h"
#include "browser/ui/PageIcons.h"
#include "common/BoundedReply.h"
#include "common/HttpNetworkAccessManager.h"
#include "common/LogCategories.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace {
int s_timeLimitMs = 0;
int s_decodeTimeLimitMs = 0;
FaviconLoader::DecodeRecord s_lastDecode;

QNetworkAccessManager *network()
{
    static QPointer<QNetworkAccessManager> s_network;
    if (!s_network)
        s_network = new HttpNetworkAccessManager(QCoreApplication::instance());
    return s_network;
}

// Why a download that went wrong did; empty when it ended by itself without a network error.
QString failure(QNetworkReply *reply)
{
    const BoundedReply *bounds = BoundedReply::of(reply);
    switch (bounds ? bounds->stop() : BoundedReply::Stop::None) {
    case BoundedReply::Stop::TooLarge:
        return QStringLiteral("the icon is too large");
    case BoundedReply::Stop::TimedOut:
        return QStringLiteral("235934Request timed out");
    case BoundedReply::Stop::Cancelled: // nothing here cancels
    case BoundedReply::Stop::None:
        break;
    }
    return reply->error() == QNetworkReply::NoError ? QString() : reply->errorString();
}

QByteArray body(QNetworkReply *reply)
{
    BoundedReply *bounds = BoundedReply::of(reply);
    return bounds ? bounds->takeBody() : QByteArray();
}
} // namespace

void FaviconLoader::setTimeLimitForTesting(int ms)
{
    s_timeLimitMs = ms;
}

void FaviconLoader::setDecodeTimeLimitForTesting(int ms)
{
    s_decodeTimeLimitMs = ms;
}

FaviconLoader::DecodeRecord FaviconLoader::lastDecodeForTesting()
{
    return s_lastDecode;
}

void FaviconLoader::load(PageIconDecoder *decoder, const QString &faviconUrl, double size, QObject *context,
                         std::function<void(QPixmap)> done, qreal ratio)
{
    (new FaviconLoader(decoder, faviconUrl, size, context, std::move(done), ratio))->start();
}

FaviconLoader::FaviconLoader(PageIconDecoder *decoder, QString faviconUrl, double size, QObject *context,
                             std::function<void(QPixmap)> done, qreal ratio)
    : QObject(QCoreApplication::instance()), m_decoder(decoder), m_faviconUrl(std::move(faviconUrl)), m_size(size),
      m_ratio(ratio), m_context(context), m_done(std::move(done))
{
}

QNetworkReply *FaviconLoader::get(const QUrl &url, bool withHeaders)
{
    QNetworkRequest request(url);
    if (withHeaders) {
        for (const auto &[name, value] : FaviconRules::requestHeaders())
            request.setRawHeader(name, value);
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network()->get(request);
    // Capped as the bytes arrive and limited in total time: a trickling icon cannot run on.
    BoundedReply::attach(reply, FaviconRules::kMaxBytes, s_timeLimitMs > 0 ? s_timeLimitMs : FaviconRules::kTimeoutMs);
    return reply;
}

void FaviconLoader::start()
{
    const QUrl url(m_faviconUrl);
    if (!FaviconRules::isDownloadable(url)) {
        startFallback();
        return;
    }
    QNetworkReply *reply = get(url, true);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onPageIconFinished(reply); });
}

void FaviconLoader::onPageIconFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        startFallback();
        return;
    }
    const QString error = failure(reply);
    if (!error.isEmpty()) {
        qCDebug(lcBrowser).noquote() << QStringLiteral("Error loading favicon ") + m_faviconUrl + QStringLiteral(": ") +
                                            error;
        startFallback();
        return;
    }
    const FaviconRules::Kind kind = FaviconRules::kindOf(m_faviconUrl);
    decode(body(reply), kind == FaviconRules::Kind::svg, [this, kind](const QPixmap &icon) {
        if (!icon.isNull())
            return finish(icon);
        // Bytes of a named picture kind that cannot be drawn show the default icon; others ask the service.
        if (kind == FaviconRules::Kind::unknown)
            return startFallback();
        finish(PageIcons::defaultTabIcon(m_size, m_ratio));
    });
}

void FaviconLoader::decode(const QByteArray &bytes, bool svg, std::function<void(const QPixmap &)> then)
{
    if (!m_decoder) {
        then(QPixmap());
        return;
    }
    // One answer per decode: the icon, or none once the time bound has passed.
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, then](const QPixmap &icon) {
        if (!std::exchange(*answered, true))
            then(icon);
    };
    QTimer::singleShot(s_decodeTimeLimitMs > 0 ? s_decodeTimeLimitMs : kDecodeTimeLimitMs, this, [this, answer] {
        qCDebug(lcBrowser).noquote() << QStringLiteral("Error loading favicon ") + m_faviconUrl +
                                            QStringLiteral(": the icon takes too long to decode");
        answer(QPixmap());
    });
    m_decoder->decode(bytes, svg, PageIcons::deviceSide(m_size, m_ratio))
        .then(this, [this, answer](const PageIconDecoder::Decoded &decoded) {
            s_lastDecode = {decoded.offUiThread, decoded.declared, decoded.image.size()};
            answer(PageIcons::squareIcon(decoded.image, m_size, m_ratio));
        });
}

void FaviconLoader::startFallback()
{
    const QUrl service = FaviconRules::serviceUrl(m_faviconUrl);
    if (service.isEmpty()) {
        finish(PageIcons::defaultTabIcon(m_size, m_ratio));
        return;
    }
    QNetworkReply *reply = get(service, false);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFallbackFinished(reply); });
}

void FaviconLoader::onFallbackFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString error = failure(reply);
    if (status.isValid() && status.toInt() == 200 && error.isEmpty()) {
        decode(body(reply), false, [this](const QPixmap &icon) {
            finish(icon.isNull() ? PageIcons::defaultTabIcon(m_size, m_ratio) : icon);
        });
        return;
    }
    if (!status.isValid() || BoundedReply::of(reply)->stop() != BoundedReply::Stop::None)
        qCDebug(lcBrowser).noquote() << QStringLiteral("Fallback favicon failed: ") + error;
    finish(PageIcons::defaultTabIcon(m_size, m_ratio));
}

void FaviconLoader::finish(const QPixmap &icon)
{
    if (m_context && m_done)
        m_done(icon);
    deleteLater();
}
