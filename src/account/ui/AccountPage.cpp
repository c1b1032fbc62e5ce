#include "account/ui/AccountPage.h"

#include "account/ui/AccountPanel.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/QuotesPanel.h"
#include "shell/ui/UiKit.h"
#include "shell/ui/LiveAppearance.h"

#include <QHBoxLayout>

AccountPage::AccountPage(Pages &pages, std::optional<QString> username, std::optional<QString> email,
                         bool openedFromHome, QWidget *parent)
    : QWidget(parent), m_pages(pages), m_username(std::move(username)), m_email(std::move(email)),
      m_openedFromHome(openedFromHome)
{
    setObjectName(QStringLiteral("AccountPage"));
    GlobalKeys::set(GlobalKeys::accountPage, this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    // Nothing on the page is typed by the user, so it is simply built again.
    LiveAppearance::onLanguageChange(this, [this] { rebuild(); });
    LiveAppearance::onAppearanceChange(this, [this] { rebuild(); });
}

void AccountPage::rebuild()
{
    const UiKit::FocusSpot spot = UiKit::focusSpotIn(this);
    delete m_content;
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(new QuotesPanel, 60);
    m_panel = new AccountPanel(m_pages, m_username, m_email, m_openedFromHome);
    rowLayout->addWidget(m_panel, 40);
    auto *noHeader = new QWidget;
    noHeader->setFixedHeight(0);
    m_content = UiKit::dialogFrame(noHeader, row);
    layout()->addWidget(m_content);
    UiKit::restoreFocus(spot, this);
}
