#include "browser/ui/TabPage.h"

#include "browser/DefaultUrlStore.h"
#include "browser/UrlInput.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/StartPage.h"
#include "browser/ui/WebViewPage.h"

#include <QVBoxLayout>
#include <QWebEngineView>

TabPage::TabPage(const BrowserTab &tab, BrowserTabManager *manager, QWidget *parent)
    : QWidget(parent), m_tabId(tab.id), m_showStartPage(tab.showStartPage), m_manager(manager),
      m_services(manager->services())
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!tab.initialUrl.isEmpty())
        m_url = tab.initialUrl;
    else if (!tab.showStartPage)
        m_url = DefaultUrlStore::userDefaultUrl().value_or(QString());
    build();
}

void TabPage::openInTabPage(const QString &url, bool typed)
{
    if (url.isEmpty() || m_webViewPage)
        return;
    m_url = url;
    m_typed = typed;
    build();
}

void TabPage::build()
{
    if (m_showStartPage && m_url.isEmpty()) {
        if (!m_startPage) {
            m_startPage = new StartPage(m_tabId, m_services.favourites, this, m_manager, this);
            layout()->addWidget(m_startPage);
        }
        return;
    }
    // Enter in the start page's field navigates the tab: the keyboard stays in the tab, on its
    // page, rather than wandering to whatever follows the hidden start page.
    bool keepFocus = false;
    if (m_startPage) {
        QWidget *focused = window()->focusWidget();
        keepFocus = focused && m_startPage->isAncestorOf(focused);
        m_startPage->hide();
        m_startPage->deleteLater();
        m_startPage = nullptr;
    }
    const int id = m_tabId;
    // The model, not the manager: while the manager is destroyed its model goes first, and a
    // pointer to the manager would still look alive.
    QPointer<BrowserTabModel> model = m_manager ? m_manager->model() : nullptr;
    WebViewPage::Callbacks callbacks;
    callbacks.onPageTitle = [model, id](const QString &title) {
        if (model)
            model->setPageTitle(id, title);
    };
    callbacks.onPageIcon = [model, id](const std::optional<QString> &icon, const QString &pageUrl) {
        if (model)
            model->updateTabHeaderUrl(id, icon, pageUrl);
    };
    callbacks.onOpenNewTab = [model](const QString &url) {
        if (model)
            model->openNewTab(false, url);
    };
    callbacks.tabs = model;
    const QUrl address(m_typed ? normalizeUrlInput(m_url) : m_url);
    m_webViewPage = new WebViewPage(id, address, callbacks, m_services, this);
    layout()->addWidget(m_webViewPage);
    if (keepFocus)
        m_webViewPage->view()->setFocus(Qt::OtherFocusReason);
}

void TabPage::refresh()
{
    if (m_startPage)
        m_startPage->refresh();
    if (m_webViewPage)
        m_webViewPage->refresh();
}
