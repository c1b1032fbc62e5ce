#include "account/ui/SignInPage.h"

#include "account/ui/SignInPanel.h"
#include "shell/ui/QuotesPanel.h"
#include "shell/ui/UiKit.h"

#include <QHBoxLayout>

SignInPage::SignInPage(Pages &pages, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SignInPage"));
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QuotesPanel, 60);
    m_panel = new SignInPanel(pages);
    row->addWidget(m_panel, 40);

    auto *noHeader = new QWidget;
    noHeader->setFixedHeight(0);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(UiKit::dialogFrame(noHeader, content));
}
