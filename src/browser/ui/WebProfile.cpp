#include "browser/ui/WebProfile.h"

#include "browser/ui/PageDialogRequests.h"
#include "common/AppConfig.h"

#include <algorithm>

#include <QByteArrayList>
#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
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

// The OpenGL the engine would draw with is a GPU emulated on the CPU (Mesa's llvmpipe and kin),
// or there is none. Read from the context the engine already made for sharing.
bool openGlIsSoftware()
{
    QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    if (!shared || !shared->isValid())
        return true;
    QOffscreenSurface surface;
    surface.setFormat(shared->format());
    surface.create();
    if (!surface.isValid() || !shared->makeCurrent(&surface))
        return true;
    const QByteArray renderer =
        QByteArray(reinterpret_cast<const char *>(shared->functions()->glGetString(GL_RENDERER))).toLower();
    shared->doneCurrent();
    static const QByteArrayList kSoftware = {"llvmpipe", "softpipe", "software rasterizer", "swiftshader", "swr "};
    return std::any_of(kSoftware.cbegin(), kSoftware.cend(),
                       [&](const QByteArray &name) { return renderer.contains(name); });
}

// Without a GPU, an emulated one compiles its shaders on this thread when the first page shows
// (a few hundred ms) and composes the whole window on every frame after; pages drawn in software
// cost a few ms. A backend the user chose is kept. Must run before the engine and any Qt Quick
// window start.
void drawPagesInSoftwareWithoutAGpu()
{
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    if (openGlIsSoftware())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}
} // namespace

QWebEngineProfile *WebProfile::shared()
{
    static QPointer<QWebEngineProfile> s_profile;
    if (!s_profile) {
        keepHiddenPagesRunning();
        drawPagesInSoftwareWithoutAGpu();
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
