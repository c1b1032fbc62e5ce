#include "shell/ui/Navigator.h"

#include "shell/ui/GlobalKeys.h"
#include "shell/ui/UiKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent)
{
    setAutoFillBackground(false);
    // A focused button takes the arrow keys, with Alt too: Alt+Left is a shortcut while a page is
    // open (and only then, so a web page on the first one keeps it for its own history).
    auto *backKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    backKey->setContext(Qt::WidgetWithChildrenShortcut);
    backKey->setEnabled(false);
    connect(backKey, &QShortcut::activated, this, &Navigator::pressPageBack);
    const auto enable = [this, backKey] { backKey->setEnabled(count() > 1); };
    connect(this, &Navigator::topChanged, backKey, enable);
    connect(this, &QStackedWidget::widgetRemoved, backKey, enable);
}

bool Navigator::pressPageBack()
{
    if (count() <= 1)
        return false;
    for (QAbstractButton *button : top()->findChildren<QAbstractButton *>()) {
        if (button->property("pageBack").toBool() && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

void Navigator::push(QWidget *page)
{
    // Leaving the page gives focus back to what opened it.
    QWidget *opener = QApplication::focusWidget();
    page->setProperty("openedFrom", QVariant::fromValue(QPointer<QWidget>(opener)));
    // A rebuild meanwhile may replace the opener: its like is found by this name.
    page->setProperty("openedFromName", opener ? opener->objectName() : QString());
    QWidget *old = top();
    const bool keysWereHere = !opener || (old && (opener == old || old->isAncestorOf(opener))) || opener == this;
    addWidget(page);
    setCurrentWidget(page);
    // A page appears with the keys on its first control (or the one it names), not on whatever
    // the focus chain reaches first, nor on the page itself.
    if (keysWereHere) {
        if (QWidget *start = UiKit::startFocusOf(page))
            start->setFocus(Qt::OtherFocusReason);
    }
    emit topChanged(page);
}

void Navigator::dropPage(QWidget *page)
{
    removeWidget(page);
    page->hide();
    page->deleteLater();
}

void Navigator::pop()
{
    if (count() <= 1)
        return;
    if (auto *guarded = dynamic_cast<LeaveGuardedPage *>(top())) {
        guarded->requestLeave();
        return;
    }
    QWidget *leaving = widget(count() - 1);
    const QPointer<QWidget> opener = leaving->property("openedFrom").value<QPointer<QWidget>>();
    const QString openerName = leaving->property("openedFromName").toString();
    dropPage(leaving);
    setCurrentIndex(count() - 1);
    emit topChanged(top());
    focusBack(opener, openerName);
}

void Navigator::focusBack(QWidget *opener, const QString &openerName)
{
    const auto canTake = [](const QWidget *w) {
        return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
    };
    if (!(opener && canTake(opener)) && !openerName.isEmpty()) {
        // The opener's screen was built again while the page was open: the control made in its
        // place, when no other control has that name.
        const QList<QWidget *> alike = window()->findChildren<QWidget *>(openerName);
        if (alike.size() == 1)
            opener = alike.constFirst();
    }
    if (opener && canTake(opener))
        opener->setFocus(Qt::OtherFocusReason);
}

void Navigator::replaceTop(QWidget *page)
{
    QWidget *old = top();
    push(page);
    if (old) {
        page->setProperty("openedFrom", old->property("openedFrom"));
        page->setProperty("openedFromName", old->property("openedFromName"));
    }
    if (old)
        dropPage(old);
}

void Navigator::resetTo(QWidget *page)
{
    push(page);
    while (count() > 1)
        dropPage(widget(0));
}

void Navigator::remove(QWidget *page)
{
    if (indexOf(page) < 0)
        return;
    const bool wasTop = page == top();
    const QPointer<QWidget> opener = page->property("openedFrom").value<QPointer<QWidget>>();
    const QString openerName = page->property("openedFromName").toString();
    dropPage(page);
    if (wasTop && count() > 0) {
        setCurrentIndex(count() - 1);
        emit topChanged(top());
        focusBack(opener, openerName);
    }
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    const bool back = (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    if (back && pressPageBack()) {
        event->accept();
        return;
    }
    QStackedWidget::keyPressEvent(event);
}

QWidget *Navigator::top() const
{
    return count() ? widget(count() - 1) : nullptr;
}

Navigator *appNavigator()
{
    return GlobalKeys::state<Navigator>(GlobalKeys::navigator);
}

Navigator *navigatorOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    }
    return appNavigator();
}

void closeTopRoute(QWidget *widget)
{
    if (Navigator *nav = navigatorOf(widget))
        nav->pop();
}

void replacePage(QWidget *page, QWidget *next)
{
    Navigator *nav = navigatorOf(page);
    if (!nav) {
        delete next;
        return;
    }
    // The page may sit inside a navigator page; what leaves is that page.
    QWidget *entry = page;
    while (entry && entry->parentWidget() != nav)
        entry = entry->parentWidget();
    const int index = entry ? nav->indexOf(entry) : -1;
    if (index < 0 || index == nav->count() - 1) {
        nav->push(next);
    } else {
        nav->insertWidget(index + 1, next);
    }
    if (entry)
        nav->remove(entry);
}
