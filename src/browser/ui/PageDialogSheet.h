#pragma once

#include "browser/ui/ContainedDialogsPage.h"

#include <QPointer>
#include <QWidget>
#include <deque>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

// Shows a page's alert, confirm and prompt over that page's own area only: the rest of the
// window, the other tabs and the panels stay usable. One message at a time; the next waits. A
// question the page waits for is answered here (OK or Cancel, a prompt's text); one it was already
// told Cancel for is only shown. Each names the origin that asked, and a document's messages go
// with it when another takes its place. From the second message since the page was loaded the
// user may stop its further dialogs until it loads again. The card never outgrows the area: a long
// message scrolls, and the buttons stay in view. Whenever the sheet is shown, it has the keyboard,
// and gives it back when it closes. A screen reader hears it as an alert dialog.
class PageDialogSheet : public QWidget
{
    Q_OBJECT
public:
    // A page's messages beyond these, waiting while one is shown, are dropped.
    static constexpr int kMaxWaiting = 20;
    // The most of one message that is shown.
    static constexpr int kMaxShownChars = ContainedDialogsPage::kMaxTextChars;

    // Covers `area` (a child of it) and shows what `page` asks.
    PageDialogSheet(ContainedDialogsPage *page, QWidget *area);

    int waitingCount() const { return int(m_waiting.size()); }
    bool dialogsBlocked() const { return m_blocked; }
    QString shownText() const;
    QString titleText() const;
    // The card's controls exist from the first message on.
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *blockButton() const { return m_block; }
    QLineEdit *promptField() const { return m_field; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Message
    {
        ContainedDialogsPage::DialogKind kind = ContainedDialogsPage::DialogKind::alert;
        QString text;
        // The page waits for this answer.
        bool awaited = false;
        QString defaultValue;
        // Who asked: the frame's origin, or "" for a frame without one, shown as a frame of
        // `pageOrigin`, the page's origin when it asked.
        QString origin;
        QString pageOrigin;
        // Only shown, and from a document being left.
        bool old = false;
    };
    void onDialogRequested(ContainedDialogsPage::DialogKind kind, const QString &message, const QUrl &origin);
    void onQuestionAsked(ContainedDialogsPage::DialogKind kind, const QString &message, const QString &defaultValue,
                         const QUrl &origin);
    void onQuestionWithdrawn();
    Message message(ContainedDialogsPage::DialogKind kind, const QString &text, const QUrl &origin) const;
    // A navigation of the page starts, ends without a new document, or brings one.
    void markOld(bool old);
    void dropOld();
    void buildCard();
    void takeKeyboard();
    bool take(Message message);
    void showNext();
    void finish(bool accepted);
    void blockFurther();
    void applyTexts();
    void placeCard();
    void giveFocusBack();

    QPointer<ContainedDialogsPage> m_page;
    QWidget *m_tab = nullptr; // the sheet's tab: its area's parent, else the area
    // What had the keys before the sheet took them, to have them again when it closes.
    QPointer<QWidget> m_returnFocus;
    std::deque<Message> m_waiting;
    std::optional<Message> m_shown;
    int m_countSinceLoad = 0;
    bool m_blocked = false;
    struct Counts
    {
        bool blocked;
        int count;
    };
    // What held before the load under way, for when it brings no new document.
    std::optional<Counts> m_beforeLoad;
    // A navigation is under way and its document has not come yet.
    bool m_navigating = false;
    QWidget *m_card = nullptr;
    QLabel *m_title = nullptr;
    QScrollArea *m_textArea = nullptr;
    QLabel *m_text = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_block = nullptr;
};
