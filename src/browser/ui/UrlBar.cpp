#include "browser/ui/UrlBar.h"

#include "browser/ui/BrowserNavBar.h"
#include "browser/ui/FavouriteToggle.h"
#include "browser/ui/WebViewPage.h"
#include "common/LogCategories.h"
#include "shell/UiMetrics.h"

#include <QHBoxLayout>
#include <QPointer>

UrlBar::UrlBar(WebViewPage *page, QWidget *parent) : QWidget(parent)
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("build url bar");
    setFixedHeight(UiMetrics::px(45));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, UiMetrics::px(4), 0);
    row->setSpacing(0);
    QPointer<WebViewPage> target(page);
    m_navBar = new BrowserNavBar(
        page->urlText(), page->page(), true,
        [target](const QString &address) {
            if (target)
                target->loadUrlInTab(address);
        },
        this);
    row->addWidget(m_navBar, 1);
    m_favouriteToggle = new FavouriteToggle(page, this);
    row->addWidget(m_favouriteToggle);
}

void UrlBar::refresh()
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("build url bar");
    m_navBar->refresh();
    m_favouriteToggle->refresh();
}
