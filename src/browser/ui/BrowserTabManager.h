#pragma once

#include "browser/BrowserTab.h"
#include "browser/BrowserTabModel.h"
#include "browser/ui/BrowserAreaServices.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

class QStackedLayout;
class QStackedWidget;
class QTimer;
class Spinner;
class TabPage;
class TabStrip;
class WebViewPage;

// The browser area of the home page: the tab strip over the pages of all tabs. Every tab's page,
// and the spare tab's, stays built while hidden, so switching tabs creates nothing and pages in
// the background keep running. Registered as GlobalKeys::browserTabs while it exists.
class BrowserTabManager : public QWidget
{
    Q_OBJECT
public:
    // Builds the page of a tab; the default builds a TabPage.
    using PageFactory = std::function<QWidget *(const BrowserTab &tab, BrowserTabManager *manager)>;

    // Tells `services.areaBuilt` once built and `services.areaGone` when destroyed.
    explicit BrowserTabManager(const BrowserAreaServices &services, QWidget *parent = nullptr,
                               PageFactory pageFactory = {});
    ~BrowserTabManager() override;

    const BrowserAreaServices &services() const { return m_services; }
    BrowserTabModel *model() const { return m_model; }
    const QList<BrowserTab> &tabs() const { return m_model->tabs(); }
    int currentTabId() const { return m_model->currentTabId(); }
    bool isLoading() const { return m_model->isLoading(); }
    TabStrip *tabStrip() const { return m_strip; }

    // The page of an open tab or of the spare; null while the tab waits for its page (below).
    QWidget *pageOfTab(int id) const { return m_pages.value(id); }
    // Whether the tab's page is still to be built: at start the pinned tabs' web views are made a
    // turn each, the current tab's first, so the window answers while a hundred of them come.
    bool isWaitingForPage(int id) const { return m_waitingPages.contains(id); }
    // The page on screen.
    QWidget *shownPage() const;
    // The tab's web view, or null (a start page; logged). A tab still waiting gets its page now.
    WebViewPage *webViewStateOfTab(int id);
    // The first tab whose web view shows exactly this address.
    WebViewPage *findWebViewByUrl(const QString &url) const;
    // Selects the tab showing the address, else opens it in a new tab.
    void showUrlInTab(const QString &url);

    // The default address changed: every start page shows it, and the spare is rebuilt for it.
    void renewSpareTab();
    // Redraws headers and pages in the current language and theme.
    void rebuild();
    // Ctrl+L: the current tab's address entry, or the start page's search box.
    void focusAddress();
    // Ctrl+Tab / Ctrl+PgDn (1) and Ctrl+Shift+Tab / Ctrl+PgUp (-1), wrapping around.
    void selectNeighbourTab(int step);
    // "+": a new tab, whose page takes the keys once it is shown.
    void openNewTabWithKeys();

private:
    void createPage(const BrowserTab &tab);
    // The tab's page is built in a later turn.
    void waitForPage(int id);
    void buildWaitingPage(int id);
    void buildNextWaitingPage();
    void schedulePageTurn();
    void endFirstLoad(int id);
    void removePage(int id);
    void showCurrentPage();
    // The tab's page takes the keys: its web view, else its first stop.
    void givePageTheKeys(int id);
    TabPage *tabPageOf(int id) const;

    BrowserAreaServices m_services;
    BrowserTabModel *m_model = nullptr;
    PageFactory m_pageFactory;
    QStackedLayout *m_stages = nullptr;
    Spinner *m_spinner = nullptr;
    TabStrip *m_strip = nullptr;
    QStackedWidget *m_pageArea = nullptr;
    QHash<int, QWidget *> m_pages;
    QSet<int> m_waitingPages;
    bool m_pageTurnScheduled = false;
    // A waiting page was made in this turn of the event loop: the pinned tabs still to come wait.
    bool m_pageMadeThisTurn = false;
    // Pages built from the waiting ones whose first load has not ended: the engine's work for a
    // load runs on this thread, and many loads at once hold it for hundreds of ms at a time.
    QSet<int> m_firstLoads;
    static constexpr int kFirstLoadsAtOnce = 2;
    // A slow site holds up the next page no longer than this.
    static constexpr int kFirstLoadWaitMs = 3000;
    // The new tab whose page takes the keys when it becomes current, and the one current before.
    int m_keysToTab = -1;
    int m_keysFromTab = -1;
    QTimer *m_trimTimer = nullptr;
};
