#include "shell/ui/Navigator.h"

#include "shell/ui/GlobalKeys.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

// The page's back arrow, if the page has one to press.
QAbstractButton *pageBackOf(QWidget *page)
{
    if (!page)
        return nullptr;
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (button->property("pageBack").toBool() && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

// The nearest navigator around `widget` that has a page to leave presses that page's back arrow.
bool pressBackAround(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        auto *nav = qobject_cast<Navigator *>(w);
        if (!nav || nav->count() <= 1)
            continue;
        if (QAbstractButton *back = pageBackOf(nav->top())) {
            back->click();
            return true;
        }
    }
    return false;
}

// Alt+Left goes back wherever the keyboard is, even on a control that takes arrow keys itself.
class AltLeftGoesBack : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Left || key->modifiers() != Qt::AltModifier)
            return false;
        return pressBackAround(static_cast<QWidget *>(watched));
    }
};

} // namespace

Navigator::Navigator(QWidget *parent) : QStackedWidget(parent)
{
    setAutoFillBackground(false);
    static QPointer<AltLeftGoesBack> s_altLeft;
    if (!s_altLeft && QCoreApplication::instance()) {
        s_altLeft = new AltLeftGoesBack(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(s_altLeft);
    }
}

void Navigator::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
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
    dropPage(widget(count() - 1));
    setCurrentIndex(count() - 1);
    emit topChanged(top());
}

void Navigator::replaceTop(QWidget *page)
{
    QWidget *old = top();
    push(page);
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
    dropPage(page);
    if (wasTop && count() > 0) {
        setCurrentIndex(count() - 1);
        emit topChanged(top());
    }
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    // Escape reaches here only when nothing inside the page took it (a field, a list, a menu).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && count() > 1) {
        if (QAbstractButton *back = pageBackOf(top())) {
            back->click();
            event->accept();
            return;
        }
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
