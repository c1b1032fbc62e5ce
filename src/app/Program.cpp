#include "app/Program.h"

#include "app/ProgramPages.h"
#include "app/ProgramStartup.h"

#include "apply/ActionHistory.h"
#include "apply/ApplyServices.h"
#include "apply/CommandStores.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/WidgetApplyUi.h"
#include "backup/BackupCreator.h"
#include "backup/BackupPathStore.h"
#include "backup/ui/BackupOutcomeSnackBars.h"
#include "browser/AiPlatforms.h"
#include "browser/BrowserHooks.h"
#include "browser/DefaultUrlStore.h"
#include "browser/ui/BrowserServices.h"
#include "browser/ui/WebProfile.h"
#include "send/ShortcutKeySettingsStore.h"
#include "send/ui/SendServices.h"
#include "shell/HomeLoaders.h"
#include "shell/ui/MainWindow.h"
#include "workspace/DriveWatcher.h"

#include <QApplication>
#include <QPromise>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace {
// What the home page loads before it lays itself out, one load per store, in load order.
HomeLoaders homeLoaders()
{
    HomeLoaders loaders;
    loaders.set(HomeLoaders::reloadCommandInfos, [] { return CommandStores::loadReloadCommandInfos(); });
    loaders.set(HomeLoaders::fastCommandSets, [] { return CommandStores::loadFastCommandSets(); });
    loaders.set(HomeLoaders::insertSettings, [] { return InsertSettingsStore::loadInsertSettings(); });
    loaders.set(HomeLoaders::actionHistory, [] { return ActionHistory::loadActionHistory(); });
    loaders.set(HomeLoaders::defaultUrl, [] {
        QString error;
        return DefaultUrlStore::loadDefaultUrl(&error) ? HomeLoaders::done() : HomeLoaders::failed(error);
    });
    loaders.set(HomeLoaders::backupPathSettings, [] {
        QString error;
        return BackupPathStore::loadBackupPathSettings(&error) ? HomeLoaders::done() : HomeLoaders::failed(error);
    });
    loaders.set(HomeLoaders::aiPlatforms, [] {
        AiPlatforms::load();
        return HomeLoaders::done();
    });
    // The layout load is in every set from the start.
    loaders.set(HomeLoaders::shortcutSettings, [] {
        ShortcutKeySettingsStore::loadShortcutSettings();
        return HomeLoaders::done();
    });
    loaders.set(HomeLoaders::sendShortcutsToWindows, [] {
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        promise->start();
        ShortcutKeySettingsStore::sendShortcutsToWindows([promise] { promise->finish(); });
        return future;
    });
    return loaders;
}

// The settings page's reach into the browser's cookies and the shortcut store.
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
    return services;
}
} // namespace

Program::Program(QApplication *app)
{
    installSendServices(app);
    installBrowserServices();
    installApplyServices();
    installApplyUi();

    // Watches the active workspace's folders for the project trees and the hotkey requests that
    // wait for a saved file; started with the browser.
    m_driveWatcher = std::make_unique<DriveWatcher>();
    BrowserHooks::startDriveWatcher = [watcher = m_driveWatcher.get()] { watcher->startDriveWatcher(); };

    showBackupOutcomes(BackupCreator::instance());

    m_startup = std::make_unique<ProgramStartup>(*m_driveWatcher);
    m_pages = std::make_unique<ProgramPages>(*m_startup, *m_driveWatcher, homeLoaders(), settingsPageServices());
}

Program::~Program()
{
    BrowserHooks::startDriveWatcher = nullptr; // the watcher goes with the program
}

std::unique_ptr<MainWindow> Program::createWindow()
{
    return std::make_unique<MainWindow>(*m_pages, *m_startup);
}
