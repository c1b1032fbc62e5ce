#pragma once

#include "page/ScriptTarget.h"

class BrowserTabManager;
class WebViewPage;

// Evaluates scripts in the tabs of the browser area, in the world the page script runs in. The
// area tells it when it is built and when it goes; without one there is no active tab.
class ActiveTabScriptTarget : public ScriptTarget
{
public:
    void setBrowserArea(BrowserTabManager *area) { m_area = area; }
    // Only the area it holds: a later area may already be set.
    void forgetBrowserArea(BrowserTabManager *area)
    {
        if (m_area == area)
            m_area = nullptr;
    }
    BrowserTabManager *browserArea() const { return m_area; }

    bool hasActiveWebView() const override;
    void evaluateInActiveTab(const QString &script) override;
    bool evaluateInTab(int tabId, const QString &script) override;
    int activeTabId() const override;
    void evaluateInTabThen(int tabId, const QString &script, std::function<void(bool taken)> taken) override;

private:
    WebViewPage *webViewOf(int tabId) const;
    int currentTabId() const;

    BrowserTabManager *m_area = nullptr;
};
