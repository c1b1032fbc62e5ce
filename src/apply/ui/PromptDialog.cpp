#include "apply/ui/PromptDialog.h"

#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

PromptDialog::PromptDialog(const QString &prompt, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("promptDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(translate(QStringLiteral("Prompt")));
    const ThemeData &t = Theme::current();

    QToolButton *back = UiKit::compactIconButton(QStringLiteral("arrow_back"), [this] { close(); });
    back->setObjectName(QStringLiteral("closePrompt"));
    UiKit::TextOptions titleStyle;
    titleStyle.font = t.bodyLarge;
    titleStyle.font->setBold(true);
    QToolButton *copy = UiKit::compactIconButton(
        QStringLiteral("content_copy"), [prompt] { QGuiApplication::clipboard()->setText(prompt); },
        translate(QStringLiteral("Copy prompt")));
    copy->setObjectName(QStringLiteral("copyPrompt"));
    QWidget *header =
        UiKit::dialogHeaderBar(back, UiKit::themedText(translate(QStringLiteral("Prompt")), titleStyle), {copy});

    QLabel *text = UiKit::themedText(prompt);
    text->setObjectName(QStringLiteral("promptText"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(text);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(UiKit::dialogFrame(header, scroll));
    resize(UiMetrics::px(640), UiMetrics::px(480));
}

PromptDialog *PromptDialog::showPrompt(const QString &prompt, QWidget *parent)
{
    auto *dialog = new PromptDialog(prompt, parent);
    dialog->open();
    return dialog;
}
