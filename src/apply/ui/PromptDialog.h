#pragma once

#include <QDialog>

// The whole prompt of a history entry, selectable, with a copy button.
class PromptDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PromptDialog(const QString &prompt, QWidget *parent = nullptr);

    // Opens the dialog without waiting for it.
    static PromptDialog *showPrompt(const QString &prompt, QWidget *parent);
};
