#include "shell/ui/AccessibleItems.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

class ItemsHolder : public QObject
{
public:
    ItemsHolder(QWidget *widget, AccessibleItems items) : QObject(widget), items(std::move(items))
    {
        setObjectName(QStringLiteral("kitAccessibleItems"));
    }
    static const AccessibleItems *of(const QObject *widget)
    {
        const auto *holder =
            widget ? widget->findChild<ItemsHolder *>(QStringLiteral("kitAccessibleItems"), Qt::FindDirectChildrenOnly)
                   : nullptr;
        return holder ? &holder->items : nullptr;
    }
    AccessibleItems items;
};

class ItemAccessible : public QAccessibleInterface
{
public:
    ItemAccessible(QWidget *widget, int index) : m_widget(widget), m_index(index) {}
    bool isValid() const override
    {
        const AccessibleItems *items = ItemsHolder::of(m_widget);
        return items && m_index < items->count();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_widget ? m_widget->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_widget ? QAccessible::queryAccessibleInterface(m_widget.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return isValid() && t == QAccessible::Name ? ItemsHolder::of(m_widget)->name(m_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = ItemsHolder::of(m_widget)->rect(m_index);
        return {m_widget->mapToGlobal(r.topLeft()), r.size()};
    }
    QAccessible::Role role() const override
    {
        const AccessibleItems *items = ItemsHolder::of(m_widget);
        return items ? items->itemRole : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const AccessibleItems *items = ItemsHolder::of(m_widget);
        if (items->state)
            s = items->state(m_index);
        s.focusable = true;
        s.focused = m_widget->hasFocus() && items->current && items->current() == m_index;
        s.invisible = !m_widget->isVisible();
        return s;
    }

private:
    QPointer<QWidget> m_widget;
    int m_index;
};

class ItemListAccessible : public QAccessibleWidget
{
public:
    ItemListAccessible(QWidget *widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    ~ItemListAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override
    {
        const AccessibleItems *items = ItemsHolder::of(widget());
        return items ? items->count() : 0;
    }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto known = m_items.constFind(index); known != m_items.constEnd())
            return QAccessible::accessibleInterface(*known);
        auto *item = new ItemAccessible(widget(), index);
        m_items.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface *item) const override
    {
        for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == item)
                return it.key() < childCount() ? it.key() : -1;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const AccessibleItems *items = ItemsHolder::of(widget());
        const QPoint at = widget()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; items && i < items->count(); ++i) {
            if (items->rect(i).contains(at))
                return child(i);
        }
        return nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        const AccessibleItems *items = ItemsHolder::of(widget());
        return widget()->hasFocus() && items && items->current ? child(items->current()) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        // Without a name of its own, a row of tabs is read by its current tab.
        QString said = QAccessibleWidget::text(t);
        const AccessibleItems *items = ItemsHolder::of(widget());
        if (t == QAccessible::Name && said.isEmpty() && items && items->current) {
            if (const int at = items->current(); at >= 0 && at < items->count())
                said = items->name(at);
        }
        return said;
    }

private:
    mutable QHash<int, QAccessible::Id> m_items;
};

QAccessibleInterface *itemListAccessible(const QString &, QObject *object)
{
    const AccessibleItems *items = ItemsHolder::of(object);
    return items ? new ItemListAccessible(static_cast<QWidget *>(object), items->role) : nullptr;
}

} // namespace

void setAccessibleItems(QWidget *widget, AccessibleItems items)
{
    QAccessible::installFactory(itemListAccessible); // once: a factory already there is not added again
    delete widget->findChild<ItemsHolder *>(QStringLiteral("kitAccessibleItems"), Qt::FindDirectChildrenOnly);
    new ItemsHolder(widget, std::move(items));
    // A screen reader may have asked about the widget already: what it was told makes way.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(widget);
        made && !dynamic_cast<ItemListAccessible *>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void tellItemFocus(QWidget *widget, int index)
{
    if (index < 0 || !widget->hasFocus())
        return;
    QAccessibleEvent event(widget, QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}
