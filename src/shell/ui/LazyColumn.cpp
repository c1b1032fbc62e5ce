#include "shell/ui/LazyColumn.h"

#include <algorithm>

namespace {
bool takesFocus(const QWidget *widget)
{
    return widget->focusPolicy() != Qt::NoFocus;
}
} // namespace

LazyColumn::LazyColumn(int count, Factory factory, QWidget *parent)
    : QWidget(parent), m_count(std::max(0, count)), m_factory(std::move(factory))
{
}

QWidget *LazyColumn::itemAt(int index) const
{
    const auto it = m_built.find(index);
    return it == m_built.end() ? nullptr : it->second.data();
}

QList<QWidget *> LazyColumn::focusablesOf(QWidget *item)
{
    // A widget whose focus goes to a proxy inside it moves with that proxy, so the proxy is left to it.
    QList<QWidget *> found;
    const auto add = [&](QWidget *widget) {
        if (!takesFocus(widget))
            return;
        for (QWidget *up = widget->parentWidget(); up && up != item->parentWidget(); up = up->parentWidget()) {
            if (up->focusProxy() && up->isAncestorOf(up->focusProxy()))
                return;
        }
        found.append(widget);
    };
    add(item);
    for (QWidget *w = item->nextInFocusChain(); w && w != item; w = w->nextInFocusChain()) {
        if (item->isAncestorOf(w))
            add(w);
    }
    return found;
}

bool LazyColumn::takesTab(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() && !widget->focusProxy();
}

QList<QWidget *> LazyColumn::tabStopsOf(QWidget *item)
{
    QList<QWidget *> stops;
    for (QWidget *widget : focusablesOf(item)) {
        if (takesTab(widget) && widget->isVisibleTo(item))
            stops.append(widget);
    }
    return stops;
}

QWidget *LazyColumn::buildItem(int index)
{
    if (QWidget *item = itemAt(index))
        return item;
    QWidget *item = m_factory(index);
    item->setParent(this);
    m_built[index] = item;
    chainFocus(index);
    itemMade(index, item);
    item->show();
    return item;
}

void LazyColumn::itemMade(int, QWidget *)
{
}

void LazyColumn::dropItem(int index)
{
    const auto it = m_built.find(index);
    if (it == m_built.end())
        return;
    QPointer<QWidget> item = it->second;
    m_built.erase(it);
    if (!item)
        return;
    item->removeEventFilter(this);
    item->hide();
    if (m_leaveAtOnce)
        item->setParent(nullptr);
    item->deleteLater();
}

QWidget *LazyColumn::takeItem(int index)
{
    const auto it = m_built.find(index);
    if (it == m_built.end())
        return nullptr;
    QWidget *item = it->second;
    m_built.erase(it);
    return item;
}

void LazyColumn::insertItem(int index)
{
    index = std::clamp(index, 0, m_count);
    std::map<int, QPointer<QWidget>> moved;
    for (auto &[at, item] : m_built)
        moved.emplace(at >= index ? at + 1 : at, std::move(item));
    m_built = std::move(moved);
    ++m_count;
}

void LazyColumn::removeItem(int index)
{
    if (index < 0 || index >= m_count)
        return;
    dropItem(index);
    std::map<int, QPointer<QWidget>> moved;
    for (auto &[at, item] : m_built)
        moved.emplace(at > index ? at - 1 : at, std::move(item));
    m_built = std::move(moved);
    --m_count;
}

int LazyColumn::itemHolding(const QWidget *widget) const
{
    const QWidget *item = widget;
    while (item && item->parentWidget() != this)
        item = item->parentWidget();
    if (!item)
        return -1;
    for (const auto &[index, built] : m_built) {
        if (built == item)
            return index;
    }
    return -1;
}

void LazyColumn::schedulePlace()
{
    if (m_placePending)
        return;
    m_placePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_placePending = false;
            place();
        },
        Qt::QueuedConnection);
}

void LazyColumn::chainFocus(int index)
{
    // A widget given a parent joins the end of its window's focus chain; Tab goes through the items
    // in list order only when each item's widgets follow those of the built item before it.
    const QList<QWidget *> own = focusablesOf(m_built[index]);
    if (own.isEmpty())
        return;
    QWidget *after = nullptr;
    for (auto it = std::make_reverse_iterator(m_built.find(index)); it != m_built.rend() && !after; ++it) {
        if (it->second) {
            const QList<QWidget *> before = focusablesOf(it->second);
            if (!before.isEmpty())
                after = before.last();
        }
    }
    if (!after)
        after = m_focusBefore;
    if (!after) {
        // The first built item: before the item that follows, after what precedes the list.
        QWidget *next = nullptr;
        for (auto it = std::next(m_built.find(index)); it != m_built.end() && !next; ++it) {
            if (it->second) {
                const QList<QWidget *> following = focusablesOf(it->second);
                if (!following.isEmpty())
                    next = following.first();
            }
        }
        // The only item: right after the list's own place in the chain, never at the chain's end
        // (behind whatever the window made after the list).
        if (!next)
            after = this;
        for (QWidget *w = next ? next->previousInFocusChain() : nullptr; w && w != next;
             w = w->previousInFocusChain()) {
            if (takesFocus(w) && !isAncestorOf(w)) {
                after = w;
                break;
            }
        }
        if (!after)
            after = this;
    }
    for (QWidget *widget : own) {
        QWidget::setTabOrder(after, widget);
        after = widget;
    }
}
