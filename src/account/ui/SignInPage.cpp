#include "account/ui/SignInPage.h"

#include "account/ui/SignInPanel.h"
#include "shell/ui/QuotesPanel.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>

SignInPage::SignInPage(Pages &pages, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SignInPage"));
    m_panel = new SignInPanel(pages);
    auto *content = new QuotesBeside(m_panel);

    auto *noHeader = new QWidget;
    noHeader->setFixedHeight(0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(UiKit::dialogFrame(noHeader, content));
}
