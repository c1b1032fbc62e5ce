#include "app/Program.h"

#include "account/ui/AccountServices.h"
#include "apply/ApplyServices.h"
#include "apply/ui/WidgetApplyUi.h"
#include "backup/ui/BackupServices.h"
#include "browser/ui/BrowserServices.h"
#include "browser/ui/WebProfile.h"
#include "send/ShortcutKeySettingsStore.h"
#include "send/ui/SendServices.h"
#include "shell/ui/HomePanels.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SettingsPage.h"
#include "shell/ui/WalkThroughRoutes.h"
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

Program::Program(QApplication *app)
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

Program::~Program() = default;

std::unique_ptr<MainWindow> Program::createWindow()
{
    return std::make_unique<MainWindow>();
}
