#include "browser/ui/ActiveTabScriptTarget.h"

#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/WebViewPage.h"

WebViewPage *ActiveTabScriptTarget::webViewOf(int tabId) const
{
    return m_area ? m_area->webViewStateOfTab(tabId) : nullptr;
}

int ActiveTabScriptTarget::currentTabId() const
{
    return m_area ? m_area->currentTabId() : 0;
}

bool ActiveTabScriptTarget::hasActiveWebView() const
{
    return webViewOf(currentTabId()) != nullptr;
}

void ActiveTabScriptTarget::evaluateInActiveTab(const QString &script)
{
    evaluateInTab(currentTabId(), script);
}

bool ActiveTabScriptTarget::evaluateInTab(int tabId, const QString &script)
{
    WebViewPage *page = webViewOf(tabId);
    if (!page)
        return false;
    page->evaluate(script);
    return true;
}

int ActiveTabScriptTarget::activeTabId() const
{
    return currentTabId();
}

void ActiveTabScriptTarget::evaluateInTabThen(int tabId, const QString &script, std::function<void(bool taken)> taken)
{
    WebViewPage *page = webViewOf(tabId);
    if (!page) {
        taken(false);
        return;
    }
    page->evaluateThen(script, std::move(taken));
}
