/*
 * Builds the modal dialogs of the backup screens: an optional bold title, a content layout that
 * callers fill, and a right-aligned row of buttons. `confirm` puts these together into a question
 * with Cancel and one action, set up so that Enter and the initial focus both choose Cancel.
 * `m_dismissible`, set by `setDismissible`, decides whether `reject` (Escape) and a close from the
 * window manager are obeyed. A dialog deletes itself when closed, so callers must not keep its
 * pointer after closing it.
 */
#include "backup/ui/BackupDialog.h"

#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

BackupDialog::BackupDialog(QWidget *parent, const QString &title) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(title);
    auto *column = new QVBoxLayout(this);
    const int pad = UiMetrics::px(24);
    column->setContentsMargins(pad, pad, pad, UiMetrics::px(16));
    column->setSpacing(UiMetrics::px(16));
    UiKit::TextOptions titleStyle;
    titleStyle.font = Theme::current().titleMedium;
    titleStyle.font->setBold(true);
    // An empty title gets no heading label at all; only the window title is set.
    if (!title.isEmpty()) {
        QLabel *heading = UiKit::themedText(title, titleStyle, this);
        heading->setObjectName(QStringLiteral("dialogTitle"));
        column->addWidget(heading);
    }
    m_content = new QVBoxLayout;
    m_content->setSpacing(UiMetrics::px(8));
    column->addLayout(m_content, 1);
    m_buttonRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(UiMetrics::px(8));
    // The leading stretch pushes every button added later to the right edge.
    row->addStretch(1);
    column->addWidget(m_buttonRow);
}

QPushButton *BackupDialog::addButton(const QString &text, ButtonKind kind, std::function<void()> onPressed)
{
    // Emphasised and destructive buttons are both filled; a destructive one is then recoloured
    // with the theme's error colours.
    QPushButton *button =
        kind == ButtonKind::plain ? new QPushButton(text, m_buttonRow) : UiKit::filledButton(text, m_buttonRow);
    if (kind == ButtonKind::destructive)
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                  .arg(Theme::css(Theme::current().error), Theme::css(Theme::current().onError)));
    button->setAutoDefault(false);
    // Enter alone never deletes: a destructive action is clicked, or pressed once focused.
    if (kind == ButtonKind::emphasised)
        button->setDefault(true);
    // `onPressed` is copied into the connection; an empty function makes the button do nothing,
    // and it does not close the dialog either.
    connect(button, &QPushButton::clicked, this, [onPressed] {
        if (onPressed)
            onPressed();
    });
    m_buttonRow->layout()->addWidget(button);
    return button;
}

QPushButton *BackupDialog::addCloseButton(const QString &text)
{
    return addButton(text, ButtonKind::plain, [this] { close(); });
}

BackupDialog *BackupDialog::confirm(QWidget *parent, const QString &title, const QString &question,
                                    const QString &actionText, ButtonKind actionKind,
                                    std::function<void(BackupDialog *)> onAction,
                                    const std::function<void(BackupDialog *)> &addDetails)
{
    auto *dialog = new BackupDialog(parent, title);
    QLabel *text = UiKit::themedText(question, {}, dialog);
    text->setMaximumWidth(UiMetrics::px(560));
    dialog->content()->addWidget(text);
    if (addDetails)
        addDetails(dialog);
    QPushButton *cancel = dialog->addCloseButton(translate(QStringLiteral("Cancel")));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton *action = dialog->addButton(actionText, actionKind, [dialog, onAction] { onAction(dialog); });
    action->setObjectName(QStringLiteral("actionButton"));
    // Every such question deletes, overwrites or replaces: the safe answer is the one Enter gives.
    action->setDefault(false);
    cancel->setDefault(true);
    dialog->open();
    // Focus is set after `open()`, so Space on the focused button also answers Cancel.
    cancel->setFocus(Qt::OtherFocusReason);
    return dialog;
}

void BackupDialog::reject()
{
    if (m_dismissible)
        QDialog::reject();
}

void BackupDialog::closeEvent(QCloseEvent *event)
{
    if (m_dismissible) {
        QDialog::closeEvent(event);
        return;
    }
    // Only our own close() ends it; the window manager's close button does not.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}
