#include "browser/ui/ActiveTabScriptTarget.h"

#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/WebViewPage.h"

namespace {
WebViewPage *webViewOf(int tabId)
{
    BrowserTabManager *manager = BrowserTabManager::instance();
    return manager ? manager->webViewStateOfTab(tabId) : nullptr;
}

int activeTabId()
{
    BrowserTabManager *manager = BrowserTabManager::instance();
    return manager ? manager->currentTabId() : 0;
}
} // namespace

bool ActiveTabScriptTarget::hasActiveWebView() const
{
    return webViewOf(activeTabId()) != nullptr;
}

void ActiveTabScriptTarget::evaluateInActiveTab(const QString &script)
{
    evaluateInTab(activeTabId(), script);
}

bool ActiveTabScriptTarget::evaluateInTab(int tabId, const QString &script)
{
    WebViewPage *page = webViewOf(tabId);
    if (!page)
        return false;
    page->evaluate(script);
    return true;
}
