#include "browser/ui/BrowserServices.h"

#include "backup/ui/TabBackupButton.h"
#include "browser/BrowserHooks.h"
#include "browser/PageScript.h"
#include "browser/ui/PageBridge.h"
#include "browser/ui/TabWidgetHooks.h"
#include "browser/ui/WebViewPage.h"
#include "send/ui/InsertedEntityBar.h"

#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <memory>

void installBrowserServices()
{
    BrowserHooks::fetchPageScript = [](QObject *context, std::function<void()> done) {
        PageScript::_fetchGenericJS(context, std::move(done));
    };
    BrowserHooks::startPageScriptRefresh = [](QObject *owner) { PageScript::startJsRefreshTimer(owner); };
    PageBridge::install();
    TabWidgetHooks::insertedEntityBar = [](int, WebViewPage *page) -> QWidget * {
        auto *bar = new InsertedEntityBar(page);
        // A reload or another address (also one a chat site sets without loading) is a new chat box.
        auto shown = std::make_shared<QUrl>();
        QObject::connect(page->page(), &QWebEnginePage::loadingChanged, bar, [bar](const QWebEngineLoadingInfo &info) {
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                bar->model()->forgetPage();
        });
        QObject::connect(page->page(), &QWebEnginePage::urlChanged, bar, [bar, shown](const QUrl &url) {
            const QUrl now = url.adjusted(QUrl::RemoveFragment);
            if (!shown->isEmpty() && now != *shown)
                bar->model()->forgetPage();
            *shown = now;
        });
        return bar;
    };
    TabWidgetHooks::tabBackupButton = [](int tabId, WebViewPage *page) { return createTabBackupButton(tabId, page); };
}
