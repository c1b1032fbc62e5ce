#include "browser/ui/FaviconLoader.h"

#include "browser/FaviconRules.h"
#include "browser/ui/PageIcons.h"
#include "common/BoundedReply.h"
#include "common/LogCategories.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
int s_timeLimitMs = 0;

QNetworkAccessManager *network()
{
    static QPointer<QNetworkAccessManager> s_network;
    if (!s_network)
        s_network = new QNetworkAccessManager(QCoreApplication::instance());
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

void FaviconLoader::load(const QString &faviconUrl, double size, QObject *context, std::function<void(QPixmap)> done,
                         qreal ratio)
{
    (new FaviconLoader(faviconUrl, size, context, std::move(done), ratio))->start();
}

FaviconLoader::FaviconLoader(QString faviconUrl, double size, QObject *context, std::function<void(QPixmap)> done,
                             qreal ratio)
    : QObject(QCoreApplication::instance()), m_faviconUrl(std::move(faviconUrl)), m_size(size), m_ratio(ratio),
      m_context(context), m_done(std::move(done))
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
    const QByteArray bytes = body(reply);
    switch (FaviconRules::kindOf(m_faviconUrl)) {
    case FaviconRules::Kind::svg: {
        // Drawn from the bytes already here rather than fetched a second time.
        const QPixmap icon = PageIcons::fromSvg(bytes, m_size, m_ratio);
        finish(icon.isNull() ? PageIcons::defaultTabIcon(m_size, m_ratio) : icon);
        return;
    }
    case FaviconRules::Kind::raster: {
        const QPixmap icon = PageIcons::fromRaster(bytes, m_size, m_ratio);
        finish(icon.isNull() ? PageIcons::defaultTabIcon(m_size, m_ratio) : icon);
        return;
    }
    case FaviconRules::Kind::unknown:
        break;
    }
    const QPixmap icon = PageIcons::fromRaster(bytes, m_size, m_ratio);
    if (!icon.isNull()) {
        finish(icon);
        return;
    }
    startFallback();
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
    QPixmap icon;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString error = failure(reply);
    if (status.isValid() && status.toInt() == 200 && error.isEmpty())
        icon = PageIcons::fromRaster(body(reply), m_size, m_ratio);
    else if (!status.isValid() || BoundedReply::of(reply)->stop() != BoundedReply::Stop::None)
        qCDebug(lcBrowser).noquote() << QStringLiteral("Fallback favicon failed: ") + error;
    finish(icon.isNull() ? PageIcons::defaultTabIcon(m_size, m_ratio) : icon);
}

void FaviconLoader::finish(const QPixmap &icon)
{
    if (m_context && m_done)
        m_done(icon);
    deleteLater();
}
