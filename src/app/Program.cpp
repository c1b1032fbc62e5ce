#include "app/Program.h"

#include "account/ui/AccountServices.h"
#include "apply/ActionHistory.h"
#include "apply/AppliedAnswerHandlers.h"
#include "apply/CommandStores.h"
#include "apply/InsertSettingsStore.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "apply/ui/InsertPermissionButton.h"
#include "apply/ui/WidgetApplyUi.h"
#include "backup/ui/BackupServices.h"
#include "backup/ui/TabBackupButton.h"
#include "browser/AiPlatforms.h"
#include "browser/DefaultUrlStore.h"
#include "browser/FavouritesStore.h"
#include "browser/PageScript.h"
#include "browser/ui/ActiveTabScriptTarget.h"
#include "browser/ui/BrowserAreaServices.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/WebProfile.h"
#include "browser/ui/WebViewPage.h"
#include "platform/ui/X11Runner.h"
#include "send/ContentSender.h"
#include "send/NativeChannel.h"
#include "send/SendStartupServices.h"
#include "send/ShortcutKeySettingsStore.h"
#include "send/ui/InsertedEntityBar.h"
#include "send/ui/QtClipboardAccess.h"
#include "shell/HomeLoaders.h"
#include "shell/ui/HomePanels.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SettingsPage.h"
#include "shell/ui/WalkThroughRoutes.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ui/WorkspaceServices.h"

#include <QApplication>
#include <QPromise>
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

// What the home page waits for before it lays itself out, in the subsystems that own the stores.
void setHomeLoads()
{
    HomeLoaders::set(HomeLoaders::reloadCommandInfos, [] { return CommandStores::loadReloadCommandInfos(); });
    HomeLoaders::set(HomeLoaders::fastCommandSets, [] { return CommandStores::loadFastCommandSets(); });
    HomeLoaders::set(HomeLoaders::insertSettings, [] { return InsertSettingsStore::loadInsertSettings(); });
    HomeLoaders::set(HomeLoaders::actionHistory, [] { return ActionHistory::loadActionHistory(); });
    HomeLoaders::set(HomeLoaders::defaultUrl, [] {
        QString error;
        if (!DefaultUrlStore::loadDefaultUrl(&error))
            return HomeLoaders::failed(error);
        return HomeLoaders::done();
    });
    HomeLoaders::set(HomeLoaders::aiPlatforms, [] {
        AiPlatforms::load();
        return HomeLoaders::done();
    });
    HomeLoaders::set(HomeLoaders::shortcutSettings, [] {
        ShortcutKeySettingsStore::loadShortcutSettings();
        return HomeLoaders::done();
    });
    HomeLoaders::set(HomeLoaders::sendShortcutsToWindows, [] {
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        promise->start();
        ShortcutKeySettingsStore::sendShortcutsToWindows([promise] { promise->finish(); });
        return future;
    });
}
} // namespace

Program::Program(QApplication *app)
{
    Q_UNUSED(app);
    // Send: the chat box is reached through the active browser tab, the runner's requests read
    // the clipboard, and the X11 runner learns the keys no channel call carries from the settings.
    m_clipboard = std::make_unique<QtClipboardAccess>();
    m_activeTab = std::make_unique<ActiveTabScriptTarget>();
    m_sender = std::make_unique<ContentSender>(*m_activeTab, *m_clipboard);
    SendActions::setInstance(m_sender.get());
    StartupServices::setInstance(new SendStartupServices(*m_sender));
    m_runner = std::make_unique<X11Runner>(NativeChannel::runner(), &ShortcutKeySettingsStore::currentShortcutSettings);

    // Apply: answers from the page bridge are written by the answer handlers; they, and the history
    // panel's actions, show their dialogs and snack bars on the app's screens.
    m_applyUi = std::make_unique<WidgetApplyUi>();
    m_answerHandlers = std::make_unique<AppliedAnswerHandlers>(*m_applyUi);
    m_favourites = std::make_unique<FavouritesStore>();

    setHomeLoads();
    installWorkspaceServices();
    HomePanels::setBrowserAreaFactory(
        [this](QWidget *parent) { return new BrowserTabManager(browserAreaServices(), parent); });
    installBackupServices();
    installAccountServices();
    HomePanels::setHistoryPanelFactory([this](QWidget *parent) { return new ActionHistoryPanel(*m_applyUi, parent); });
    HomePanels::setSettingsPageFactory([]() -> QWidget * { return new SettingsPage(settingsPageServices()); });
}

Program::~Program()
{
    SendActions::setInstance(nullptr);
}

BrowserAreaServices Program::browserAreaServices() const
{
    BrowserAreaServices services{*m_favourites};
    services.answerHandlers = m_answerHandlers.get();
    services.startUp.startDriveWatcher = [] { DriveWatcher::instance()->startDriveWatcher(); };
    services.startUp.fetchPageScript = [](QObject *context, std::function<void()> done) {
        PageScript::_fetchGenericJS(context, std::move(done));
    };
    services.startUp.startPageScriptRefresh = [](QObject *owner) { PageScript::startJsRefreshTimer(owner); };
    services.releaseTabFromReloadCommands = [](int tabId) {
        CommandStores::removeBrowserFromReloadCommands(tabId);
        CommandStores::saveReloadCommandInfos();
    };
    services.insertPermissionButton = [](int tabId, WebViewPage *page) -> QWidget * {
        return new InsertPermissionButton(tabId, page);
    };
    services.tabBackupButton = [](int tabId, WebViewPage *page) { return createTabBackupButton(tabId, page); };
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
    return std::make_unique<MainWindow>();
}
