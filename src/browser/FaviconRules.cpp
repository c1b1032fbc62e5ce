#include "browser/FaviconRules.h"

#include "common/AppConfig.h"

FaviconRules::Kind FaviconRules::kindOf(const QString &faviconUrl)
{
    const QString lower = faviconUrl.toLower();
    if (lower.endsWith(QLatin1String(".svg")))
        return Kind::svg;
    for (const char *ext : {".ico", ".png", ".jpg", ".jpeg", ".gif"}) {
        if (lower.endsWith(QLatin1String(ext)))
            return Kind::raster;
    }
    return Kind::unknown;
}

bool FaviconRules::isDownloadable(const QUrl &url)
{
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

QUrl FaviconRules::serviceUrl(const QString &faviconUrl)
{
    const QString service = AppConfig::value(QStringLiteral("faviconServiceUrl"));
    const QString host = QUrl(faviconUrl).host();
    if (service.isEmpty() || host.isEmpty())
        return QUrl();
    const QUrl url(service + QStringLiteral("?domain=") + host + QStringLiteral("&sz=16"));
    return isDownloadable(url) ? url : QUrl();
}

QList<QPair<QByteArray, QByteArray>> FaviconRules::requestHeaders()
{
    return {
        {QByteArrayLiteral("User-Agent"),
         QByteArrayLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                           "Chrome/123.0.0.0 Safari/537.36")},
        {QByteArrayLiteral("Accept"), QByteArrayLiteral("image/*")},
        {QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")},
    };
}
