#pragma once

#include <QStackedWidget>

// A page that may hold unsaved edits: pop() asks it instead of removing it, and the page leaves
// with Navigator::remove once the user has decided.
class LeaveGuardedPage
{
public:
    virtual ~LeaveGuardedPage() = default;
    virtual void requestLeave() = 0;
};

// The app's page stack: the top page is shown, the others stay alive beneath it. A page that leaves
// gives focus back to the control that had it when the page was pushed.
class Navigator : public QStackedWidget
{
    Q_OBJECT
public:
    explicit Navigator(QWidget *parent = nullptr);

    void push(QWidget *page);
    // Removes the top page (never the last one); a LeaveGuardedPage is asked first.
    void pop();
    // Replaces the top page.
    void replaceTop(QWidget *page);
    // Removes every page, then shows `page` alone.
    void resetTo(QWidget *page);
    // Removes a given page wherever it is (a page closing itself).
    void remove(QWidget *page);

    QWidget *top() const;
    int depth() const { return count(); }

signals:
    void topChanged(QWidget *top);

protected:
    // Escape that nothing inside took leaves a page as its back arrow does (Alt+Left too, anywhere).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void dropPage(QWidget *page);
    void focusBack(QWidget *opener, const QString &openerName);
    // Presses the top page's back arrow; false when there is none to press.
    bool pressPageBack();
};

// The navigator found above `widget` (or the app's one); closes its top page.
void closeTopRoute(QWidget *widget = nullptr);
Navigator *appNavigator();
// The navigator holding `widget`, or the app's one.
Navigator *navigatorOf(QWidget *widget);
// Puts `next` where `page` is on its navigator; `page` leaves the stack.
void replacePage(QWidget *page, QWidget *next);
