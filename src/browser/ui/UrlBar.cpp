#include "browser/ui/UrlBar.h"

#include "browser/ui/BrowserNavBar.h"
#include "browser/ui/FavouriteToggle.h"
#include "browser/ui/WebViewPage.h"
#include "common/LogCategories.h"
#include "shell/UiMetrics.h"
#include "shell/ui/FlowRowLayout.h"

#include <QPointer>

UrlBar::UrlBar(WebViewPage *page, QWidget *parent) : QWidget(parent)
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("build url bar");
    // One row of size45 while it fits; in a narrow tab the buttons wrap below instead of covering
    // the address.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *row = new FlowRowLayout(this);
    row->setContentsMargins(0, 0, UiMetrics::px(4), 0);
    row->setSpacing(0);
    row->setMinimumRowHeight(UiMetrics::px(45));
    QPointer<WebViewPage> target(page);
    m_navBar = new BrowserNavBar(
        page->urlText(), page->page(), true,
        [target](const QString &address) {
            if (target)
                target->loadUrlInTab(address);
        },
        this);
    const auto navBarInOneRow = [bar = m_navBar](int) {
        return static_cast<FlowRowLayout *>(bar->layout())->oneRowWidth();
    };
    row->addWidget(m_navBar, {.stretch = 1, .minimumWidth = navBarInOneRow});
    m_favouriteToggle = new FavouriteToggle(page, this);
    row->addWidget(m_favouriteToggle, {});
}

void UrlBar::refresh()
{
    qCDebug(lcBrowser).noquote() << QStringLiteral("build url bar");
    m_navBar->refresh();
    m_favouriteToggle->refresh();
}
