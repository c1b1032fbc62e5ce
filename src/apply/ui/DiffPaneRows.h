#pragma once

#include "apply/DiffLineModel.h"

#include <QFont>
#include <QList>
#include <QRectF>

// The rows of one column of the Difference Checker, laid out once: a line-number cell, then the
// row's pieces left to right. Both columns come from the same walk over the segments, so their
// rows correspond one to one. Coordinates are in the column's content, the gutter included.
class DiffPaneRows
{
public:
    enum class Side { left, right };
    enum class ElementKind { text, mark, empty };

    struct Element
    {
        int segment = -1; // index into the model's segments
        ElementKind kind = ElementKind::empty;
        QString shown; // what is drawn ("↵" for a mark)
        double x = 0;
        double width = 0;
    };
    struct Row
    {
        int number = 0;
        ColorsOnLine colours = ColorsOnLine::allWhite;
        int firstElement = 0;
        int elementCount = 0;
    };

    static DiffPaneRows buildDiffPaneRows(const DiffLineModel &model, Side side, const QFont &font, double gutterWidth);
    // The width of the widest line number plus the gap after it.
    static double gutterWidthFor(const DiffLineModel &model, const QFont &font);

    Side side() const { return m_side; }
    const QList<Row> &rows() const { return m_rows; }
    const QList<Element> &elements() const { return m_elements; }
    double rowHeight() const { return m_rowHeight; }
    double gutterWidth() const { return m_gutterWidth; }
    double contentWidth() const { return m_contentWidth; }
    double contentHeight() const { return m_rowHeight * double(m_rows.size()); }

    // The element of a text segment (its position handle); -1 for line breaks.
    int elementOfSegment(int segment) const { return m_elementOfSegment.value(segment, -1); }
    // The element drawn for any segment but an unchanged line break, marks and empty ones too.
    int pieceOfSegment(int segment) const { return m_pieceOfSegment.value(segment, -1); }
    // What the row shows after its number: its pieces' texts and marks, left to right.
    QString rowText(int row) const;
    int rowOfElement(int element) const { return m_rowOfElement.value(element, -1); }
    // An element's box; one of no size sits at the middle of its row.
    QRectF elementBox(int element) const;
    // The element under a point, -1 for none.
    int elementAt(const QPointF &point) const;

private:
    Side m_side = Side::left;
    QList<Row> m_rows;
    QList<Element> m_elements;
    QList<int> m_elementOfSegment;
    QList<int> m_pieceOfSegment;
    QList<int> m_rowOfElement;
    double m_rowHeight = 0;
    double m_gutterWidth = 0;
    double m_contentWidth = 0;
};
