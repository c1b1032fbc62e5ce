#include "browser/NavigationPolicy.h"

#include "common/JsonFile.h"

NavigationPolicy::Decision NavigationPolicy::decide(const QUrl &url)
{
    if (url.isEmpty())
        return Decision::cancel;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("about") ||
        scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return Decision::allow;
    if (scheme == QLatin1String("my-app") && url.host() == QLatin1String("notifier"))
        return Decision::notifier;
    return Decision::askBeforeOpening;
}

QString NavigationPolicy::notifierLogText(const QUrl &url)
{
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path.startsWith('/'))
        path.remove(0, 1);
    QString error;
    bool ok = false;
    const OrderedJson value = JsonFile::parse(QByteArray::fromPercentEncoding(path), &error, &ok);
    if (!ok)
        return QStringLiteral("Error parsing URL data: ") + error;
    return QStringLiteral("Data via URL: ") + QString::fromUtf8(JsonFile::dump(value));
}
