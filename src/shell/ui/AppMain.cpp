#include "shell/ui/AppMain.h"

#include "account/ui/AccountServices.h"
#include "apply/ApplyServices.h"
#include "apply/ui/WidgetApplyUi.h"
#include "backup/ui/BackupServices.h"
#include "browser/ui/BrowserServices.h"
#include "send/ui/SendServices.h"
#include "browser/ui/WebProfile.h"
#include "send/ShortcutKeySettingsStore.h"
#include "shell/ui/HomePanels.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SettingsPage.h"
#include "shell/ui/WalkThroughRoutes.h"
#include "shell/ui/Theme.h"
#include "workspace/ui/WorkspaceServices.h"

#include <QApplication>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace {
SettingsPageServices settingsPageServices()
{
    SettingsPageServices services;
    services.clearAllCookies = [](std::function<void(SettingsPageServices::CookieOutcome)> done) {
        QWebEngineProfile *profile = WebProfile::shared();
        if (!profile || !profile->cookieStore()) {
            done({SettingsPageServices::CookieOutcome::failed, {}});
            return;
        }
        // The store deletes asynchronously and reports no outcome of its own.
        profile->cookieStore()->deleteAllCookies();
        done({SettingsPageServices::CookieOutcome::cleared, {}});
    };
    services.shortcutSettingsLoaded = [] { return ShortcutKeySettingsStore::currentShortcutSettings().has_value(); };
    services.openShortcutSetup = [](QWidget *from) { openShortcutSetupPage(from, true); };
    services.openShortcutGuide = [](QWidget *from) { openShortcutTutorialGuide(from, true); };
    return services;
}
} // namespace

void installAppServices(QApplication *app)
{
    installSendServices(app);
    installWorkspaceServices();
    installBrowserServices();
    installBackupServices();
    installAccountServices();
    installApplyServices();
    installApplyUi();
    HomePanels::setSettingsPageFactory([]() -> QWidget * { return new SettingsPage(settingsPageServices()); });
}

int runTavrelune(int argc, char *argv[])
{
    // The embedded browser shares GL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrelune"));
    QApplication::setOrganizationName(QStringLiteral("tavrelune"));
    QApplication::setApplicationVersion(QStringLiteral(TAVRELUNE_VERSION));
    QApplication::setStyle(QStringLiteral("Fusion"));
    app.setFont(Theme::font(16));
    installAppServices(&app);

    MainWindow window;
    window.applyWindowOptions();
    if (window.isMinimized())
        window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
    return app.exec();
}
