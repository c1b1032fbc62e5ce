#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>

// What every list built as it is seen shares: its items are made by a factory when wanted, each
// joining the window's focus chain after the built item before it (so Tab meets them in list
// order wherever the list was scrolled), let go when far from the view, and the list is placed
// again on a later turn after a burst of changes. The lists themselves (`LazyCardColumn`, the
// body of a scroll area, and a history card's rows) decide which items are wanted and where.
class LazyColumn : public QWidget
{
    Q_OBJECT
public:
    // Makes the widget of one item; the list places it and deletes it when it is far out of view.
    using Factory = std::function<QWidget *(int index)>;

    int count() const { return m_count; }
    // The item's widget while it is built, else null.
    QWidget *itemAt(int index) const;
    int builtCount() const { return int(m_built.size()); }

    // The item's widgets that take focus, in the window's focus chain; those Tab stops at.
    static QList<QWidget *> focusablesOf(QWidget *item);
    static QList<QWidget *> tabStopsOf(QWidget *item);
    static bool takesTab(const QWidget *widget);

protected:
    LazyColumn(int count, Factory factory, QWidget *parent = nullptr);

    void setFactory(Factory factory) { m_factory = std::move(factory); }
    bool hasFactory() const { return bool(m_factory); }
    // The control Tab leaves for the first item, when the list knows it.
    void setFocusBefore(QWidget *widget) { m_focusBefore = widget; }
    // A dropped item leaves the list at once, so a search among its children finds only the items
    // that stay; otherwise it keeps its parent until deleted (taking it out of the window walks the
    // window's whole focus chain, too dear for a list of many small rows).
    void setDroppedLeaveAtOnce(bool atOnce) { m_leaveAtOnce = atOnce; }

    // Makes the item when it is not built, puts it in the focus chain and shows it.
    QWidget *buildItem(int index);
    // Hidden now, deleted on a later turn: it may hold the button whose press led here.
    void dropItem(int index);
    // Out of the list, for its owner to delete now.
    QWidget *takeItem(int index);
    // An entry joins (not built) or leaves at this place; the built items after it move along.
    void insertItem(int index);
    void removeItem(int index);
    // The item holding the widget, -1 for none.
    int itemHolding(const QWidget *widget) const;
    const std::map<int, QPointer<QWidget>> &built() const { return m_built; }

    // place() on a later turn, once for a burst of asks. Posted events come before the window's
    // repaint, which Qt posts at a lower priority: the frame after a scroll has its items.
    void schedulePlace();
    virtual void place() = 0;
    // An item just made, before it is shown: its first place, its filters.
    virtual void itemMade(int index, QWidget *item);

private:
    void chainFocus(int index);

    int m_count;
    Factory m_factory;
    std::map<int, QPointer<QWidget>> m_built;
    QPointer<QWidget> m_focusBefore;
    bool m_leaveAtOnce = true;
    bool m_placePending = false;
};
