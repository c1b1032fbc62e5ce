#include "browser/ui/BrowserTabManager.h"

#include "browser/ui/BrowserNavBar.h"
#include "browser/ui/TabHeader.h"
#include "browser/ui/TabPage.h"
#include "browser/ui/TabStrip.h"
#include "browser/ui/UrlBar.h"
#include "browser/ui/UrlEntryDialog.h"
#include "browser/ui/WebViewPage.h"
#include "common/LogCategories.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/HomeMessageDialog.h"
#include "shell/ui/Spinner.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineView>

BrowserTabManager::BrowserTabManager(const BrowserAreaServices &services, QWidget *parent, PageFactory pageFactory)
    : QWidget(parent), m_services(services), m_model(new BrowserTabModel(services.favourites, services.startUp, this)),
      m_pageFactory(std::move(pageFactory))
{
    setObjectName(QStringLiteral("browserTabs"));
    GlobalKeys::set(GlobalKeys::browserTabs, this);
    if (!m_pageFactory) {
        m_pageFactory = [](const BrowserTab &tab, BrowserTabManager *manager) -> QWidget * {
            return new TabPage(tab, manager);
        };
    }

    auto *addressKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    addressKey->setContext(Qt::WindowShortcut);
    connect(addressKey, &QShortcut::activated, this, &BrowserTabManager::focusAddress);
    // The next / previous tab, as in every tabbed program.
    const QList<std::pair<QKeyCombination, int>> switchKeys = {
        {Qt::CTRL | Qt::Key_Tab, 1},
        {Qt::CTRL | Qt::Key_PageDown, 1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
        {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1},
        {Qt::CTRL | Qt::Key_PageUp, -1},
    };
    for (const auto &[combination, step] : switchKeys) {
        auto *key = new QShortcut(QKeySequence(combination), this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, [this, step = step] { selectNeighbourTab(step); });
    }

    m_stages = new QStackedLayout(this);
    auto *loading = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(loading);
    m_spinner = new Spinner(loading);
    loadingLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stages->addWidget(loading);

    auto *area = new QWidget(this);
    auto *column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_strip = new TabStrip(m_model, this, area);
    column->addWidget(m_strip);
    m_pageArea = new QStackedWidget(area);
    column->addWidget(m_pageArea, 1);
    m_stages->addWidget(area);

    connect(m_model, &BrowserTabModel::loadingChanged, this,
            [this] { m_stages->setCurrentIndex(m_model->isLoading() ? 0 : 1); });
    connect(m_model, &BrowserTabModel::tabOpened, this, [this](int id) {
        if (m_pages.contains(id) || m_waitingPages.contains(id)) {
            // The spare taken over: its page is built.
        } else if (m_model->isRestoringPinnedTabs()) {
            waitForPage(id);
        } else {
            createPage(m_model->tabs().at(m_model->indexOf(id)));
        }
        showCurrentPage();
    });
    connect(m_model, &BrowserTabModel::spareCreated, this, [this] { createPage(*m_model->spareTab()); });
    connect(m_model, &BrowserTabModel::spareDropped, this, &BrowserTabManager::removePage);
    connect(m_model, &BrowserTabModel::tabClosed, this, [this](int id) {
        removePage(id);
        showCurrentPage();
    });
    connect(m_model, &BrowserTabModel::currentTabChanged, this, &BrowserTabManager::showCurrentPage);
    // The keys follow "+" to its tab's page, unless another tab is chosen first.
    connect(m_model, &BrowserTabModel::currentTabChanged, this, [this](int id) {
        // The tab shown when "+" was pressed may be told again first.
        if (m_keysToTab < 0 || id == m_keysFromTab)
            return;
        if (std::exchange(m_keysToTab, -1) != id)
            return;
        givePageTheKeys(id);
    });

    m_trimTimer = new QTimer(this);
    m_trimTimer->setSingleShot(true);
    m_trimTimer->setInterval(WebViewPage::kTrimAfterMs);
    connect(m_trimTimer, &QTimer::timeout, this, &WebViewPage::giveBackFreedMemory);

    // A page and a run of pinned headers each take a turn of their own at start.
    m_model->setPinnedTabsWaitWhile([this] { return m_pageTurnScheduled || m_pageMadeThisTurn; });
    QTimer::singleShot(0, m_model, &BrowserTabModel::initBrowser);
    if (m_services.areaBuilt)
        m_services.areaBuilt(this);
}

BrowserTabManager::~BrowserTabManager()
{
    // Before the tabs go: nothing outside reaches a half-destroyed area.
    if (m_services.areaGone)
        m_services.areaGone(this);
}

void BrowserTabManager::createPage(const BrowserTab &tab)
{
    QWidget *page = m_pageFactory(tab, this);
    m_pages.insert(tab.id, page);
    m_pageArea->addWidget(page);
}

void BrowserTabManager::waitForPage(int id)
{
    m_waitingPages.insert(id);
    schedulePageTurn();
}

void BrowserTabManager::schedulePageTurn()
{
    if (m_pageTurnScheduled || m_waitingPages.isEmpty() || m_firstLoads.size() >= kFirstLoadsAtOnce)
        return;
    m_pageTurnScheduled = true;
    // A zero timer: input and paints are handled between two pages.
    QTimer::singleShot(0, this, &BrowserTabManager::buildNextWaitingPage);
}

void BrowserTabManager::buildNextWaitingPage()
{
    m_pageTurnScheduled = false;
    if (m_firstLoads.size() >= kFirstLoadsAtOnce)
        return;
    int next = -1;
    if (m_waitingPages.contains(currentTabId())) {
        next = currentTabId();
    } else {
        for (const BrowserTab &tab : tabs()) {
            if (m_waitingPages.contains(tab.id)) {
                next = tab.id;
                break;
            }
        }
    }
    if (next < 0) {
        m_waitingPages.clear();
        return;
    }
    buildWaitingPage(next);
    schedulePageTurn();
}

void BrowserTabManager::buildWaitingPage(int id)
{
    const int at = m_model->indexOf(id);
    if (!m_waitingPages.remove(id) || at < 0)
        return;
    createPage(m_model->tabs().at(at));
    if (!m_pageMadeThisTurn) {
        m_pageMadeThisTurn = true;
        // Posted now, so it runs before whatever this turn posts after it.
        QTimer::singleShot(0, this, [this] { m_pageMadeThisTurn = false; });
    }
    // The next page waits for this one's first load, or a while.
    TabPage *page = tabPageOf(id);
    WebViewPage *web = page && !page->url().isEmpty() ? page->webViewPage() : nullptr;
    if (web) {
        m_firstLoads.insert(id);
        connect(
            web, &WebViewPage::loadStopped, this, [this, id] { endFirstLoad(id); }, Qt::SingleShotConnection);
        QTimer::singleShot(kFirstLoadWaitMs, web, [this, id] { endFirstLoad(id); });
    }
    showCurrentPage();
}

void BrowserTabManager::endFirstLoad(int id)
{
    if (m_firstLoads.remove(id))
        schedulePageTurn();
}

void BrowserTabManager::removePage(int id)
{
    m_waitingPages.remove(id);
    endFirstLoad(id);
    QWidget *page = m_pages.take(id);
    if (!page)
        return;
    m_pageArea->removeWidget(page);
    page->hide();
    page->deleteLater();
    // One trim for a run of closes, once the engine has let go of the pages too.
    m_trimTimer->start();
}

QWidget *BrowserTabManager::shownPage() const
{
    return m_pageArea->currentWidget();
}

void BrowserTabManager::showCurrentPage()
{
    int id = currentTabId();
    if (m_model->indexOf(id) < 0 && !tabs().isEmpty())
        id = tabs().constFirst().id;
    // A tab switched to before its turn gets its page now. At start nothing is shown yet: the
    // current tab's page then comes in the first turn of its own.
    if (m_waitingPages.contains(id) && m_pageArea->currentWidget())
        buildWaitingPage(id);
    QWidget *page = m_pages.value(id);
    if (!page && !tabs().isEmpty())
        page = m_pages.value(tabs().constFirst().id);
    if (page && m_pageArea->currentWidget() != page)
        m_pageArea->setCurrentWidget(page);
}

void BrowserTabManager::openNewTabWithKeys()
{
    m_keysFromTab = currentTabId();
    m_model->openNewTab();
    // The model selects the new tab on a later turn.
    if (!tabs().isEmpty())
        m_keysToTab = tabs().constLast().id;
}

TabPage *BrowserTabManager::tabPageOf(int id) const
{
    return qobject_cast<TabPage *>(m_pages.value(id));
}

void BrowserTabManager::focusAddress()
{
    TabPage *page = tabPageOf(currentTabId());
    if (!page)
        return;
    if (WebViewPage *web = page->webViewPage()) {
        web->urlBar()->navBar()->openUrlEntryDialog();
        return;
    }
    if (auto *field = page->findChild<QLineEdit *>()) {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    }
}

void BrowserTabManager::selectNeighbourTab(int step)
{
    const QList<BrowserTab> &all = tabs();
    if (all.size() < 2)
        return;
    const int at = std::max(0, m_model->indexOf(currentTabId()));
    const int to = int((at + step + all.size()) % all.size());
    QWidget *focus = QApplication::focusWidget();
    const bool onHeader = focus && focus->inherits("TabHeader") && m_strip->isAncestorOf(focus);
    m_model->selectTab(all.at(to).id);
    // Focus on a tab header follows the tab it switched to; from anywhere else the keys go into
    // the page now shown, as in every browser.
    if (onHeader) {
        if (QWidget *header = m_strip->header(all.at(to).id))
            header->setFocus(Qt::OtherFocusReason);
    } else if (!window() || !UrlEntryDialog::shownOver(window())) { // the address overlay keeps them
        givePageTheKeys(all.at(to).id);
    }
}

void BrowserTabManager::givePageTheKeys(int id)
{
    QWidget *page = m_pages.value(id);
    if (!page)
        return;
    TabPage *tabPage = qobject_cast<TabPage *>(page);
    if (WebViewPage *web = tabPage ? tabPage->webViewPage() : nullptr; web && web->view()) {
        web->view()->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (QWidget *first = UiKit::firstFocusStop(page))
        first->setFocus(Qt::OtherFocusReason);
    else if (page->focusPolicy() & Qt::TabFocus)
        page->setFocus(Qt::OtherFocusReason);
}

WebViewPage *BrowserTabManager::webViewStateOfTab(int id)
{
    if (m_waitingPages.contains(id))
        buildWaitingPage(id);
    TabPage *page = tabPageOf(id);
    WebViewPage *web = page ? page->webViewPage() : nullptr;
    if (!web)
        qCDebug(lcBrowser).noquote() << QStringLiteral("432749823 it is null");
    return web;
}

WebViewPage *BrowserTabManager::findWebViewByUrl(const QString &url) const
{
    // Tabs still on their start page hold no address and are passed over.
    for (const BrowserTab &tab : tabs()) {
        TabPage *page = tabPageOf(tab.id);
        WebViewPage *web = page ? page->webViewPage() : nullptr;
        if (web && web->currentUrl() == url)
            return web;
    }
    return nullptr;
}

void BrowserTabManager::showUrlInTab(const QString &url)
{
    if (url.isEmpty())
        return;
    try {
        if (WebViewPage *web = findWebViewByUrl(url)) {
            m_model->selectTab(web->tabId());
            return;
        }
        // A pinned tab still waiting for its page at start shows that address once it has one.
        for (const BrowserTab &tab : tabs()) {
            if (m_waitingPages.contains(tab.id) && tab.initialUrl == url) {
                m_model->selectTab(tab.id);
                return;
            }
        }
        m_model->openNewTab(false, url);
    } catch (...) {
        showHomeMessageDialog(QStringLiteral("Error"), QStringLiteral("找不到有這個URL的標籤頁"));
    }
}

void BrowserTabManager::renewSpareTab()
{
    for (const BrowserTab &tab : tabs()) {
        if (TabPage *page = tabPageOf(tab.id))
            page->refresh();
    }
    m_model->renewSpareTab();
}

void BrowserTabManager::rebuild()
{
    m_strip->rebuild();
    for (QWidget *page : std::as_const(m_pages)) {
        if (auto *tabPage = qobject_cast<TabPage *>(page))
            tabPage->refresh();
    }
}
