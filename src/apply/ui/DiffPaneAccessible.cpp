#include "apply/ui/DiffPaneAccessible.h"

#include "apply/ui/DiffScrollPane.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QWindow>

namespace {

class DiffRowAccessible : public QAccessibleInterface
{
public:
    DiffRowAccessible(DiffScrollPane *pane, int row) : m_pane(pane), m_row(row) {}

    bool isValid() const override { return m_pane && m_row < m_pane->rows().rows().size(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_pane ? m_pane->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation = QAccessible::AllRelations) const override
    {
        return {};
    }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_pane.data()); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && m_pane ? m_pane->rowAccessibleText(m_row) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        if (!m_pane)
            return {};
        const QRect row = m_pane->rowRectInViewport(m_row);
        return QRect(m_pane->viewport()->mapToGlobal(row.topLeft()), row.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_pane)
            return s;
        s.focusable = true;
        s.selectable = true;
        const bool current = m_row == m_pane->currentRow();
        s.selected = current;
        s.focused = current && m_pane->hasFocus();
        const QRect row = m_pane->rowRectInViewport(m_row);
        s.offscreen = !m_pane->viewport()->rect().intersects(row);
        return s;
    }

    int row() const { return m_row; }

private:
    QPointer<DiffScrollPane> m_pane;
    int m_row;
};

class DiffPaneAccessible : public QAccessibleWidget
{
public:
    explicit DiffPaneAccessible(DiffScrollPane *pane) : QAccessibleWidget(pane, QAccessible::List) {}
    ~DiffPaneAccessible() override
    {
        for (QAccessible::Id id : std::as_const(m_rows))
            QAccessible::deleteAccessibleInterface(id);
    }

    DiffScrollPane *pane() const { return static_cast<DiffScrollPane *>(widget()); }

    int childCount() const override { return int(pane()->rows().rows().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto found = m_rows.constFind(index); found != m_rows.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *item = new DiffRowAccessible(pane(), index);
        m_rows.insert(index, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto *item = dynamic_cast<const DiffRowAccessible *>(child);
        return item && item->parent() == this ? item->row() : -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const QPoint at = pane()->viewport()->mapFromGlobal(QPoint(x, y));
        const double rowHeight = pane()->rows().rowHeight();
        if (!pane()->viewport()->rect().contains(at) || rowHeight <= 0)
            return nullptr;
        return child(int((at.y() + pane()->verticalScrollBar()->value()) / rowHeight));
    }
    QAccessibleInterface *focusChild() const override
    {
        return pane()->hasFocus() ? child(pane()->currentRow()) : nullptr;
    }

private:
    mutable QHash<int, QAccessible::Id> m_rows;
};

QAccessibleInterface *diffPaneFactory(const QString &, QObject *object)
{
    if (auto *pane = qobject_cast<DiffScrollPane *>(object))
        return new DiffPaneAccessible(pane);
    return nullptr;
}

} // namespace

void installDiffPaneAccessible()
{
    QAccessible::installFactory(diffPaneFactory); // a factory already there is not added again
}

QAccessibleInterface *diffRowAccessible(DiffScrollPane *pane, int row)
{
    QAccessibleInterface *column = QAccessible::queryAccessibleInterface(pane);
    return column ? column->child(row) : nullptr;
}
