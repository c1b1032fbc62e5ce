#include "send/ui/ChipFlowGeometry.h"

#include <algorithm>

void ChipFlowGeometry::reset(int itemHeight, int gap, QMargins margins)
{
    m_itemHeight = itemHeight;
    m_gap = gap;
    m_margins = margins;
    m_widths.clear();
    m_xs.clear();
    m_rowStarts.clear();
}

void ChipFlowGeometry::setWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_xs.clear();
    m_rowStarts.clear();
    for (int i = 0; i < count(); ++i)
        place(i);
}

void ChipFlowGeometry::append(int itemWidth)
{
    m_widths.push_back(itemWidth);
    place(count() - 1);
}

void ChipFlowGeometry::reserve(int count)
{
    m_widths.reserve(std::size_t(count));
    m_xs.reserve(std::size_t(count));
}

void ChipFlowGeometry::place(int index)
{
    const int left = m_margins.left();
    const int right = m_width - m_margins.right();
    const int w = m_widths[std::size_t(index)];
    if (m_rowStarts.empty()) {
        m_rowStarts.push_back(index);
        m_xs.push_back(left);
        return;
    }
    const int previous = index - 1;
    const int x = m_xs[std::size_t(previous)] + m_widths[std::size_t(previous)] + m_gap;
    // An item wider than the row still gets a row of its own.
    if (x + w > right) {
        m_rowStarts.push_back(index);
        m_xs.push_back(left);
    } else {
        m_xs.push_back(x);
    }
}

QRect ChipFlowGeometry::rect(int index) const
{
    const auto it = std::upper_bound(m_rowStarts.cbegin(), m_rowStarts.cend(), index);
    const int row = int(it - m_rowStarts.cbegin()) - 1;
    return QRect(m_xs[std::size_t(index)], rowTop(row), m_widths[std::size_t(index)], m_itemHeight);
}

int ChipFlowGeometry::heightOfRows(int rows) const
{
    rows = std::max(1, rows);
    return m_margins.top() + rows * m_itemHeight + (rows - 1) * m_gap + m_margins.bottom();
}

std::pair<int, int> ChipFlowGeometry::itemsBetween(int top, int bottom) const
{
    if (m_rowStarts.empty() || bottom < top)
        return {0, 0};
    const int pitch = m_itemHeight + m_gap;
    const int firstRow = std::clamp((top - m_margins.top()) / std::max(1, pitch), 0, rowCount() - 1);
    const int lastRow = std::clamp((bottom - m_margins.top()) / std::max(1, pitch), 0, rowCount() - 1);
    const int first = m_rowStarts[std::size_t(firstRow)];
    const int last = lastRow + 1 < rowCount() ? m_rowStarts[std::size_t(lastRow + 1)] : count();
    return {first, last};
}
