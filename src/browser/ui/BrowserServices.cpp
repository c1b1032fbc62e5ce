#include "browser/ui/BrowserServices.h"

#include "backup/ui/TabBackupButton.h"
#include "browser/AiPlatforms.h"
#include "browser/BrowserHooks.h"
#include "browser/DefaultUrlStore.h"
#include "browser/PageScript.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/PageBridge.h"
#include "browser/ui/TabWidgetHooks.h"
#include "browser/ui/WebViewPage.h"
#include "send/ui/InsertedEntityBar.h"
#include "shell/HomeLoaders.h"
#include "shell/ui/HomePanels.h"

void installBrowserServices()
{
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
    HomePanels::setBrowserAreaFactory([](QWidget *parent) { return new BrowserTabManager(parent); });

    BrowserHooks::fetchPageScript = [](QObject *context, std::function<void()> done) {
        PageScript::_fetchGenericJS(context, std::move(done));
    };
    BrowserHooks::startPageScriptRefresh = [](QObject *owner) { PageScript::startJsRefreshTimer(owner); };
    PageBridge::install();
    TabWidgetHooks::insertedEntityBar = [](int, WebViewPage *page) -> QWidget * { return new InsertedEntityBar(page); };
    TabWidgetHooks::tabBackupButton = [](int tabId, WebViewPage *page) { return createTabBackupButton(tabId, page); };
}
