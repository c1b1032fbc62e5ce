#include "browser/ui/FaviconLoader.h"

#include "browser/FaviconRules.h"
#include "browser/ui/PageIcons.h"
#include "common/LogCategories.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
QNetworkAccessManager *network()
{
    static QPointer<QNetworkAccessManager> s_network;
    if (!s_network)
        s_network = new QNetworkAccessManager(QCoreApplication::instance());
    return s_network;
}
} // namespace

void FaviconLoader::load(const QString &faviconUrl, double size, QObject *context, std::function<void(QPixmap)> done)
{
    (new FaviconLoader(faviconUrl, size, context, std::move(done)))->start();
}

FaviconLoader::FaviconLoader(QString faviconUrl, double size, QObject *context, std::function<void(QPixmap)> done)
    : QObject(QCoreApplication::instance()), m_faviconUrl(std::move(faviconUrl)), m_size(size), m_context(context),
      m_done(std::move(done))
{
}

QNetworkReply *FaviconLoader::get(const QUrl &url, bool withHeaders)
{
    QNetworkRequest request(url);
    if (withHeaders) {
        for (const auto &[name, value] : FaviconRules::requestHeaders())
            request.setRawHeader(name, value);
    }
    request.setTransferTimeout(FaviconRules::kTimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    m_tooLarge = false;
    QNetworkReply *reply = network()->get(request);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        if (received > FaviconRules::kMaxBytes || total > FaviconRules::kMaxBytes) {
            m_tooLarge = true;
            reply->abort();
        }
    });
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
    const QByteArray bytes = reply->read(FaviconRules::kMaxBytes + 1);
    if (bytes.size() > FaviconRules::kMaxBytes)
        m_tooLarge = true;
    if (reply->error() != QNetworkReply::NoError || m_tooLarge) {
        QString error = reply->errorString();
        if (m_tooLarge)
            error = QStringLiteral("the icon is too large");
        else if (reply->error() == QNetworkReply::OperationCanceledError)
            error = QStringLiteral("235934Request timed out");
        qCDebug(lcBrowser).noquote() << QStringLiteral("Error loading favicon ") + m_faviconUrl + QStringLiteral(": ") +
                                            error;
        startFallback();
        return;
    }
    switch (FaviconRules::kindOf(m_faviconUrl)) {
    case FaviconRules::Kind::svg: {
        // Drawn from the bytes already here rather than fetched a second time.
        const QPixmap icon = PageIcons::fromSvg(bytes, m_size);
        finish(icon.isNull() ? PageIcons::defaultTabIcon(m_size) : icon);
        return;
    }
    case FaviconRules::Kind::raster: {
        const QPixmap icon = PageIcons::fromRaster(bytes, m_size);
        finish(icon.isNull() ? PageIcons::defaultTabIcon(m_size) : icon);
        return;
    }
    case FaviconRules::Kind::unknown:
        break;
    }
    const QPixmap icon = PageIcons::fromRaster(bytes, m_size);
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
        finish(PageIcons::defaultTabIcon(m_size));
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
    const QByteArray bytes = reply->read(FaviconRules::kMaxBytes + 1);
    if (status.isValid() && status.toInt() == 200 && reply->error() == QNetworkReply::NoError &&
        bytes.size() <= FaviconRules::kMaxBytes)
        icon = PageIcons::fromRaster(bytes, m_size);
    else if (!status.isValid())
        qCDebug(lcBrowser).noquote() << QStringLiteral("Fallback favicon failed: ") + reply->errorString();
    finish(icon.isNull() ? PageIcons::defaultTabIcon(m_size) : icon);
}

void FaviconLoader::finish(const QPixmap &icon)
{
    if (m_context && m_done)
        m_done(icon);
    deleteLater();
}
