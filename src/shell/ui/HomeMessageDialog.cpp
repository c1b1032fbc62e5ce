#include "shell/ui/HomeMessageDialog.h"

#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

void showMessageDialog(QWidget *parent, const QString &title, const QString &message)
{
    auto *dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("messageDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    auto *column = new QVBoxLayout(dialog);
    const int pad = UiMetrics::px(24);
    column->setContentsMargins(pad, pad, pad, UiMetrics::px(16));
    column->setSpacing(UiMetrics::px(16));
    UiKit::TextOptions titleStyle;
    titleStyle.font = Theme::current().titleMedium;
    column->addWidget(UiKit::themedText(title, titleStyle, dialog));
    QLabel *body = UiKit::themedText(message, {}, dialog);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setMaximumWidth(UiMetrics::px(560));
    column->addWidget(body);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *ok = new QPushButton(translate(QStringLiteral("OK")), dialog);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    row->addWidget(ok);
    column->addLayout(row);
    dialog->open();
}

void showHomeMessageDialog(const QString &title, const QString &message)
{
    QWidget *home = GlobalKeys::get(GlobalKeys::homePage);
    if (!home)
        return;
    showMessageDialog(home, title, message);
}
