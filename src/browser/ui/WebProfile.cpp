#include "browser/ui/WebProfile.h"

#include "browser/ui/PageDialogRequests.h"
#include "common/AppConfig.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {
// Answers arrive in tabs the user is not looking at, so hidden pages must not be slowed down.
// The engine reads these when it starts, which is when the first profile is made.
void keepHiddenPagesRunning()
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char *flag : {"--disable-background-timer-throttling", "--disable-renderer-backgrounding",
                             "--disable-backgrounding-occluded-windows"}) {
        if (!flags.contains(flag))
            flags += (flags.isEmpty() ? "" : " ") + QByteArray(flag);
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}
} // namespace

QWebEngineProfile *WebProfile::shared()
{
    static QPointer<QWebEngineProfile> s_profile;
    if (!s_profile) {
        keepHiddenPagesRunning();
        // The program registers it before the application object; tests that build pages do not.
        PageDialogRequests::registerScheme();
        // Parented to the application so it outlives every page, which the engine requires.
        auto *profile = new QWebEngineProfile(QString::fromLatin1(kName), QCoreApplication::instance());
        profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        const QString userAgent = AppConfig::value(QStringLiteral("userAgent"));
        if (!userAgent.isEmpty())
            profile->setHttpUserAgent(userAgent);
        QWebEngineSettings *settings = profile->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
        // Other programs are only ever started by a tab, after the user said yes.
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        PageDialogRequests::install(profile);
        s_profile = profile;
    }
    return s_profile;
}
