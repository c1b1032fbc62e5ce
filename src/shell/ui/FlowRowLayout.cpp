#include "shell/ui/FlowRowLayout.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStyle>
#include <QWidget>
#include <QWidgetItem>

FlowRowLayout::FlowRowLayout(QWidget *parent) : QLayout(parent)
{
}

FlowRowLayout::~FlowRowLayout()
{
    for (const Entry &entry : std::as_const(m_entries))
        delete entry.item;
}

void FlowRowLayout::addWidget(QWidget *widget, Options options)
{
    if (!widget)
        return;
    addChildWidget(widget);
    // The V2 item keeps the widget's size hints until the widget says they changed.
    m_entries.append(Entry{new QWidgetItemV2(widget), std::move(options)});
    invalidate();
}

void FlowRowLayout::setMinimumRowHeight(int height)
{
    m_minimumRowHeight = height;
    invalidate();
}

FlowRowLayout::MinimumWidth FlowRowLayout::textWidthUpTo(const QLabel *label, double share)
{
    return [label, share](int room) {
        const QMargins m = label->contentsMargins();
        const int text =
            label->fontMetrics().horizontalAdvance(label->text()) + m.left() + m.right() + 2 * label->margin() + 1;
        return qMin(text, int(room * share));
    };
}

void FlowRowLayout::addItem(QLayoutItem *item)
{
    m_entries.append(Entry{item, Options{}});
    invalidate();
}

void FlowRowLayout::invalidate()
{
    m_heights.clear();
    QLayout::invalidate();
}

int FlowRowLayout::count() const
{
    return int(m_entries.size());
}

QLayoutItem *FlowRowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries[index].item : nullptr;
}

QLayoutItem *FlowRowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    QLayoutItem *item = m_entries.takeAt(index).item;
    invalidate();
    return item;
}

Qt::Orientations FlowRowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool FlowRowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowRowLayout::heightForWidth(int width) const
{
    for (const auto &[w, h] : std::as_const(m_heights)) {
        if (w == width)
            return h;
    }
    const int height = arrange(QRect(0, 0, width, 0), false);
    if (m_heights.size() >= 4)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

QSize FlowRowLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    const int gap = qMax(0, spacing());
    int width = 0;
    for (const Entry &entry : m_entries) {
        if (entry.item->isEmpty())
            continue;
        width += (width ? gap : 0) + qMax(entry.item->sizeHint().width(), wantedWidth(entry, QWIDGETSIZE_MAX));
    }
    width += m.left() + m.right();
    return QSize(width, heightForWidth(width));
}

int FlowRowLayout::oneRowWidth() const
{
    const QMargins m = contentsMargins();
    const int gap = qMax(0, spacing());
    int width = 0;
    for (const Entry &entry : m_entries)
        if (!entry.item->isEmpty())
            width += (width ? gap : 0) + wantedWidth(entry, QWIDGETSIZE_MAX);
    return width + m.left() + m.right();
}

int FlowRowLayout::leastWidth(const Entry &entry)
{
    if (entry.item->isEmpty() || entry.options.stretch > 0)
        return 0;
    // An item with a least width of its own (a text that elides) can be cut down to its minimum.
    return entry.options.minimumWidth ? entry.item->minimumSize().width() : entry.item->sizeHint().width();
}

QSize FlowRowLayout::minimumSize() const
{
    // Rows wrap and margins give way, so the widest fixed control is the least width.
    int widest = 0;
    for (const Entry &entry : m_entries)
        widest = qMax(widest, leastWidth(entry));
    return QSize(widest, 0);
}

void FlowRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRowLayout::wantedWidth(const Entry &entry, int room) const
{
    if (entry.options.minimumWidth)
        return entry.options.minimumWidth(room);
    if (entry.options.stretch > 0)
        return entry.item->minimumSize().width();
    return entry.item->sizeHint().width();
}

int FlowRowLayout::arrange(const QRect &rect, bool apply) const
{
    QList<const Entry *> shown;
    int widest = 0;
    for (const Entry &entry : m_entries) {
        if (entry.item->isEmpty())
            continue;
        shown.append(&entry);
        widest = qMax(widest, leastWidth(entry));
    }
    // The margins give way before a control is cut.
    QMargins m = contentsMargins();
    const int spare = qMax(0, rect.width() - widest);
    if (m.left() + m.right() > spare) {
        const int left = m.left() + m.right() > 0 ? spare * m.left() / (m.left() + m.right()) : 0;
        m.setLeft(left);
        m.setRight(spare - left);
    }
    const QRect area = rect.marginsRemoved(m);
    const int room = qMax(0, area.width());
    const int gap = qMax(0, spacing());
    const auto wanted = [&](const Entry *entry) { return qMin(room, wantedWidth(*entry, room)); };

    QList<QList<const Entry *>> lines;
    // Gaps go between items, whatever their width (an item may want none).
    int oneRow = qMax(0, int(shown.size()) - 1) * gap;
    for (const Entry *entry : shown)
        oneRow += wanted(entry);
    if (oneRow <= room) {
        lines.append(shown);
    } else {
        QList<const Entry *> line;
        int used = 0;
        for (const Entry *entry : shown) {
            if (entry->options.aloneWhenWrapped) {
                if (!line.isEmpty())
                    lines.append(line);
                lines.append({entry});
                line.clear();
                used = 0;
                continue;
            }
            const int w = wanted(entry);
            if (!line.isEmpty() && used + gap + w > room) {
                lines.append(line);
                line.clear();
                used = 0;
            }
            used += (line.isEmpty() ? 0 : gap) + w;
            line.append(entry);
        }
        if (!line.isEmpty())
            lines.append(line);
    }

    const Qt::LayoutDirection direction =
        parentWidget() ? parentWidget()->layoutDirection() : QGuiApplication::layoutDirection();
    int y = area.top();
    for (const QList<const Entry *> &line : std::as_const(lines)) {
        QList<int> widths;
        int used = 0, stretch = 0;
        for (const Entry *entry : line) {
            const bool alone = line.size() == 1 && (entry->options.aloneWhenWrapped || entry->options.stretch > 0);
            widths.append(alone ? room : wanted(entry));
            used += (widths.size() > 1 ? gap : 0) + widths.last();
            stretch += entry->options.stretch;
        }
        // Spare width goes to the stretching items, in proportion.
        int extra = qMax(0, room - used);
        for (int i = 0; i < line.size() && stretch > 0; ++i) {
            if (line[i]->options.stretch == 0)
                continue;
            const int share = extra * line[i]->options.stretch / stretch;
            widths[i] += share;
            extra -= share;
            stretch -= line[i]->options.stretch;
        }
        int height = m_minimumRowHeight;
        QList<int> heights;
        for (int i = 0; i < line.size(); ++i) {
            QLayoutItem *item = line[i]->item;
            const int h = item->hasHeightForWidth() ? item->heightForWidth(widths[i]) : item->sizeHint().height();
            heights.append(qMin(h, item->maximumSize().height()));
            height = qMax(height, heights.last());
        }
        for (int i = 0; i < line.size(); ++i) {
            QLayoutItem *item = line[i]->item;
            if (item->expandingDirections() & Qt::Vertical)
                heights[i] = qMin(height, item->maximumSize().height());
        }
        int x = area.left();
        for (int i = 0; i < line.size(); ++i) {
            if (apply)
                line[i]->item->setGeometry(QStyle::visualRect(
                    direction, area, QRect(x, y + (height - heights[i]) / 2, widths[i], heights[i])));
            x += widths[i] + gap;
        }
        y += height + gap;
    }
    if (!lines.isEmpty())
        y -= gap;
    return y - rect.top() + m.bottom();
}
