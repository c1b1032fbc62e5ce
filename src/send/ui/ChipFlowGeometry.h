#pragma once

#include <QMargins>
#include <QRect>
#include <utility>
#include <vector>

// Where the items of a wrapping left-to-right flow go, without any widget: items of one height
// and their own widths, placed as they are appended. Only the rows in view need widgets.
class ChipFlowGeometry
{
public:
    // Forgets every item.
    void reset(int itemHeight, int gap, QMargins margins);
    // Places every item again for a new width.
    void setWidth(int width);
    int width() const { return m_width; }
    void append(int itemWidth);
    // Room for `count` items, asked for once: growing by doubling would copy a million places.
    void reserve(int count);

    int count() const { return int(m_widths.size()); }
    int rowCount() const { return int(m_rowStarts.size()); }
    int rowHeight() const { return m_itemHeight; }
    // Left to right, in content coordinates.
    QRect rect(int index) const;
    // Margins included; one row's height plus margins even when nothing is placed yet.
    int contentHeight() const { return heightOfRows(rowCount()); }
    int heightOfRows(int rows) const;
    // The items [first, last) on the rows that meet the band from `top` to `bottom`.
    std::pair<int, int> itemsBetween(int top, int bottom) const;

private:
    void place(int index);
    int rowTop(int row) const { return m_margins.top() + row * (m_itemHeight + m_gap); }

    int m_itemHeight = 0;
    int m_gap = 0;
    QMargins m_margins;
    int m_width = 0;
    std::vector<int> m_widths;
    std::vector<int> m_xs;
    std::vector<int> m_rowStarts; // the first item of each row
};
