#include "app/Program.h"

#include "app/ProgramPages.h"
#include "app/ProgramStartup.h"

#include "apply/ActionHistory.h"
#include "apply/AppliedAnswerHandlers.h"
#include "apply/CommandStores.h"
#include "apply/HistoryActions.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/WidgetApplyUi.h"
#include "backup/BackupCreator.h"
#include "backup/BackupPathStore.h"
#include "backup/BackupStore.h"
#include "backup/ui/BackupOutcomeSnackBars.h"
#include "backup/ui/TabBackupButton.h"
#include "browser/AiPlatforms.h"
#include "browser/DefaultUrlStore.h"
#include "browser/FavouritesStore.h"
#include "browser/PageScript.h"
#include "browser/ui/ActiveTabScriptTarget.h"
#include "browser/ui/BrowserAreaServices.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/PageIconDecoder.h"
#include "browser/ui/WebProfile.h"
#include "browser/ui/WebViewPage.h"
#include "platform/ui/X11Runner.h"
#include "send/ContentSender.h"
#include "send/NativeChannel.h"
#include "send/ShortcutKeySettingsStore.h"
#include "send/ui/InsertedEntityBar.h"
#include "send/ui/QtClipboardAccess.h"
#include "shell/HomeLoaders.h"
#include "shell/Translate.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SnackBar.h"
#include "workspace/DriveWatcher.h"

#include <QCoreApplication>
#include <QPromise>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

namespace {
// What the home page loads before it lays itself out, one load per store, in load order.
HomeLoaders homeLoaders(ChannelEndpoint &runnerChannel, ApplyUi &applyUi)
{
    HomeLoaders loaders;
    loaders.set(HomeLoaders::reloadCommandInfos, [] { return CommandStores::loadReloadCommandInfos(); });
    loaders.set(HomeLoaders::fastCommandSets, [] { return CommandStores::loadFastCommandSets(); });
    loaders.set(HomeLoaders::insertSettings, [] { return InsertSettingsStore::loadInsertSettings(); });
    // The home shows the history only once the changes a kill may have cut short are checked.
    loaders.set(HomeLoaders::actionHistory, [&applyUi] {
        return ActionHistory::loadActionHistory()
            .then(QCoreApplication::instance(), [&applyUi] { return HistoryActions::settleUnfinishedAtStart(applyUi); })
            .unwrap();
    });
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
    loaders.set(HomeLoaders::sendShortcutsToWindows, [&runnerChannel] {
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        promise->start();
        ShortcutKeySettingsStore::sendShortcutsToWindows(runnerChannel, [promise] { promise->finish(); });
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
        done({SettingsPageServices::CookieOutcome::requested, {}});
    };
    services.shortcutSettingsLoaded = [] { return ShortcutKeySettingsStore::currentShortcutSettings().has_value(); };
    return services;
}
} // namespace

Program::Program()
{
    // Send: the chat box is reached through the active browser tab, the runner's requests read
    // the clipboard, and the X11 runner learns the keys no channel call carries from the settings.
    // The app and the runner talk over one channel, each through its own end.
    m_runnerChannel = std::make_unique<NativeChannel>();
    m_clipboard = std::make_unique<QtClipboardAccess>();
    m_activeTab = std::make_unique<ActiveTabScriptTarget>();
    m_sender = std::make_unique<ContentSender>(*m_activeTab, *m_clipboard, m_runnerChannel->app());
    QObject::connect(m_sender.get(), &ContentSender::sendFailed, m_sender.get(), &showErrorSnackBar);
    m_runner =
        std::make_unique<X11Runner>(m_runnerChannel->runner(), &ShortcutKeySettingsStore::currentShortcutSettings);

    // Apply: answers from the page bridge are written by the answer handlers; they, and the history
    // panel's actions, show their dialogs and snack bars on the app's screens.
    m_applyUi = std::make_unique<WidgetApplyUi>();
    m_answerHandlers = std::make_unique<AppliedAnswerHandlers>(*m_applyUi);
    m_favourites = std::make_unique<FavouritesStore>();
    m_pageIcons = std::make_unique<PageIconDecoder>();
    // Every file and folder dialog: the projects panel's and the path editors' of a tab's buttons.
    m_pathPickers = PathPickers::native();

    // Watches the active workspace's folders for the project trees and the hotkey requests that
    // wait for a saved file (sent once saved); the browser area starts it.
    m_driveWatcher = std::make_unique<DriveWatcher>(*m_sender);
    QObject::connect(
        m_driveWatcher.get(), &DriveWatcher::cannotFollow, m_driveWatcher.get(), [](const QString &folder) {
            showErrorSnackBar(
                translateWith(QStringLiteral("Changes in %v cannot all be followed: the system's limit of watched "
                                             "folders is reached. Its folders are read again each time you open them."),
                              {{QStringLiteral("%v"), leftToRight(folder)}}));
        });

    // Backup: the records of the backups folder, and the maker that adds to them. Answers start
    // and wait for backups through the browser area; the screens show and change the records.
    m_backups = std::make_unique<BackupStore>();
    m_backupCreator = std::make_unique<BackupCreator>(*m_backups);
    showBackupOutcomes(*m_backupCreator);

    // The start-up steps open the runner's channel: content requests go to the sender, requests
    // that wait for a saved file to the drive watcher.
    m_startup = std::make_unique<ProgramStartup>(m_runnerChannel->app(), *m_sender, *m_driveWatcher);
    m_pages = std::make_unique<ProgramPages>(*m_startup, *m_driveWatcher, *m_sender, m_runnerChannel->app(),
                                             homeLoaders(m_runnerChannel->app(), *m_applyUi), settingsPageServices(),
                                             historyCardServices(), *m_backups, browserAreaServices(), m_pathPickers);
}

Program::~Program() = default;

HistoryCardServices Program::historyCardServices() const
{
    ActiveTabScriptTarget *tabs = m_activeTab.get();
    return {*m_applyUi, *m_sender, [tabs](const QString &url) {
                if (BrowserTabManager *area = tabs->browserArea())
                    area->showUrlInTab(url);
            }};
}

BrowserAreaServices Program::browserAreaServices() const
{
    BrowserAreaServices services{*m_favourites};
    services.answerHandlers = m_answerHandlers.get();
    services.pageIcons = m_pageIcons.get();
    // The active tab reaches the tabs of the browser area while it exists.
    ActiveTabScriptTarget *tabs = m_activeTab.get();
    services.areaBuilt = [tabs](BrowserTabManager *area) { tabs->setBrowserArea(area); };
    services.areaGone = [tabs](BrowserTabManager *area) { tabs->forgetBrowserArea(area); };
    DriveWatcher *watcher = m_driveWatcher.get();
    services.startUp.startDriveWatcher = [watcher] { watcher->startDriveWatcher(); };
    services.startUp.fetchPageScript = [](QObject *context, std::function<void()> done) {
        PageScript::_fetchGenericJS(context, std::move(done));
    };
    services.startUp.startPageScriptRefresh = [](QObject *owner) { PageScript::startJsRefreshTimer(owner); };
    services.releaseTabFromReloadCommands = [](int tabId) {
        CommandStores::removeBrowserFromReloadCommands(tabId);
        CommandStores::saveReloadCommandInfos();
    };
    services.insertPermissionButton = [pickers = m_pathPickers](int tabId, WebViewPage *page) -> QWidget * {
        return new InsertPermissionButton(tabId, pickers, page);
    };
    BackupStore &backups = *m_backups;
    BackupCreator &backupCreator = *m_backupCreator;
    services.answerBackups.start = [&backupCreator](const QString &prompt, QObject *context, qint64 tabId) {
        backupCreator.autoBackupForTab(prompt, context, tabId);
    };
    services.answerBackups.whenDone = [&backupCreator](qint64 tabId, QObject *context, std::function<void()> then) {
        backupCreator.whenTabBackupsDone(tabId, context, std::move(then));
    };
    services.tabBackupButton = [&backups, &backupCreator, pickers = m_pathPickers](int tabId, WebViewPage *page) {
        return createTabBackupButton(backups, backupCreator, tabId, pickers, page);
    };
    ScriptTarget &activeTab = *m_activeTab;
    services.insertedEntityBar = [&activeTab](int, WebViewPage *page) -> QWidget * {
        auto *bar = new InsertedEntityBar(activeTab, page);
        bar->followPage(page->page());
        return bar;
    };
    return services;
}

std::unique_ptr<MainWindow> Program::createWindow()
{
    return std::make_unique<MainWindow>(*m_pages, *m_startup);
}
