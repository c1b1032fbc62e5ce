#include "shell/ui/PlaceholderPage.h"

#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &title, const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(title);
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    UiKit::TextOptions big;
    big.font = Theme::current().titleLarge;
    big.alignment = Qt::AlignCenter;
    column->addWidget(UiKit::themedText(title, big, this));
    UiKit::TextOptions body;
    body.alignment = Qt::AlignCenter;
    column->addWidget(UiKit::themedText(message, body, this));
    column->addStretch(1);
}
