#pragma once

#include <QDialog>
#include <functional>

class QPushButton;
class QVBoxLayout;

// The dialogs of the backup screens: a bold title, the content and a row of buttons at the bottom
// right. Always opened with open(), never waited for.
class BackupDialog : public QDialog
{
    Q_OBJECT
public:
    enum class ButtonKind { plain, emphasised, destructive };

    BackupDialog(QWidget *parent, const QString &title);

    QVBoxLayout *content() const { return m_content; }
    // Buttons are added left to right; `onPressed` decides whether the dialog closes.
    QPushButton *addButton(const QString &text, ButtonKind kind, std::function<void()> onPressed);
    QPushButton *addCloseButton(const QString &text);
    // A dialog that neither Escape nor the window's close button can dismiss.
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }

    // "Cancel" and one action button; the action gets the dialog to close when it is done.
    // `addDetails` adds content below the question before the dialog is laid out and opened.
    static BackupDialog *confirm(QWidget *parent, const QString &title, const QString &question,
                                 const QString &actionText, ButtonKind actionKind,
                                 std::function<void(BackupDialog *dialog)> onAction,
                                 const std::function<void(BackupDialog *dialog)> &addDetails = {});

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QVBoxLayout *m_content = nullptr;
    QWidget *m_buttonRow = nullptr;
    bool m_dismissible = true;
};
