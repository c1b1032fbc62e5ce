#include "shell/TutorialsLink.h"

#include "common/AppConfig.h"
#include "common/ExternalBrowser.h"
#include "shell/UserPreferences.h"

#include <QUrl>

QString tutorialsPageUrl()
{
    QString site = AppConfig::value(QStringLiteral("webSiteUrl"));
    // The setting is meant to end with a slash; one written without it still gives a valid address.
    if (!site.endsWith(QLatin1Char('/')))
        site += QLatin1Char('/');
    return site + UserPreferences::localeName(UserPreferences::language) + QStringLiteral("/tutorials.html");
}

QString webSiteHost()
{
    return QUrl(AppConfig::value(QStringLiteral("webSiteUrl"))).host();
}

void openTutorialsPage()
{
    ExternalBrowser::open(tutorialsPageUrl());
}
