#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// What a favicon download may fetch and how its bytes are read.
class FaviconRules
{
public:
    enum class Kind { svg, raster, unknown };

    // Each download gives up this long after it starts (however steadily bytes come) and past this
    // many bytes: an icon is small, and a page must not make the app fetch without end.
    static constexpr int kTimeoutMs = 5000;
    static constexpr qint64 kMaxBytes = 1024 * 1024;

    // By the end of the lower-cased address (a query or fragment after the file name: unknown).
    static Kind kindOf(const QString &faviconUrl);

    // Only http(s) addresses with a host are fetched.
    static bool isDownloadable(const QUrl &url);

    // The faviconServiceUrl setting with "?domain=<host>&sz=16"; empty when the setting is empty or
    // the address has no host.
    static QUrl serviceUrl(const QString &faviconUrl);

    static QList<QPair<QByteArray, QByteArray>> requestHeaders();
};
