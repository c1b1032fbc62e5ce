#pragma once

#include "browser/BrowserTab.h"
#include "browser/ui/BrowserAreaServices.h"

#include <QPointer>
#include <QWidget>

class BrowserTabManager;
class StartPage;
class WebViewPage;

// The page area of one tab: the start page while the tab has no address, then the web-view page
// for good.
class TabPage : public QWidget
{
    Q_OBJECT
public:
    // `manager` must exist; the page keeps a copy of its services, since the manager goes first.
    TabPage(const BrowserTab &tab, BrowserTabManager *manager, QWidget *parent = nullptr);

    int tabId() const { return m_tabId; }
    QString url() const { return m_url; }
    StartPage *startPage() const { return m_startPage; }
    WebViewPage *webViewPage() const { return m_webViewPage; }

    // Shows `url` in this tab. Typed text is turned into an address (or a web search) first;
    // addresses the browser produced are loaded as they are. An empty url changes nothing.
    void openInTabPage(const QString &url, bool typed = false);
    // Redraws in the current language, theme and default address.
    void refresh();

private:
    void build();

    int m_tabId;
    bool m_showStartPage;
    QString m_url;
    bool m_typed = false;
    QPointer<BrowserTabManager> m_manager;
    BrowserAreaServices m_services;
    StartPage *m_startPage = nullptr;
    WebViewPage *m_webViewPage = nullptr;
};
