#include "browser/NewWindowPolicy.h"

#include "common/AppConfig.h"

#include <QUrl>

const QStringList &NewWindowPolicy::authPathMarkers()
{
    static const QStringList s_markers = {
        QStringLiteral("/oauth"), QStringLiteral("/oauth2"), QStringLiteral("/auth"),
        QStringLiteral("/login"), QStringLiteral("/signin"), QStringLiteral("/sso"),
        QStringLiteral("/saml"),  QStringLiteral("/openid"), QStringLiteral("/connect/authorize"),
    };
    return s_markers;
}

QStringList NewWindowPolicy::identityProviderHosts()
{
    return AppConfig::list(QStringLiteral("identityProviderHosts"));
}

bool NewWindowPolicy::shouldOpenAsNewTab(const QString &address)
{
    // "about:blank#blocked" is what the engine reports for a window whose address it refused; like
    // about:blank it is a window the opener fills in itself, never a page worth a tab.
    if (address.isEmpty() || address == QLatin1String("about:blank") ||
        address.startsWith(QLatin1String("about:blank#")))
        return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return true;
    const QString host = url.host().toLower();
    const QString path = url.path().toLower();
    for (const QString &h : identityProviderHosts()) {
        const QString provider = h.toLower();
        if (host == provider || host.endsWith(QLatin1Char('.') + provider))
            return false;
    }
    for (const QString &marker : authPathMarkers()) {
        if (path.contains(marker))
            return false;
    }
    return true;
}
