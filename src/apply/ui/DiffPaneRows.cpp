#include "apply/ui/DiffPaneRows.h"

#include "common/ShownText.h"
#include "shell/UiMetrics.h"

#include <QFontMetricsF>
#include <cmath>

namespace {
const QString kMark = QStringLiteral("\u21B5");

// Tabs have no width of their own in a painted run; show them as four spaces.
QString displayed(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\t'), QStringLiteral("    "));
    return out;
}
} // namespace

double DiffPaneRows::gutterWidthFor(const DiffLineModel &model, const QFont &font)
{
    return QFontMetricsF(font).horizontalAdvance(QString::number(model.lineColours().size())) + UiMetrics::size8;
}

DiffPaneRows DiffPaneRows::buildDiffPaneRows(const DiffLineModel &model, Side side, const QFont &font,
                                             double gutterWidth)
{
    DiffPaneRows out;
    out.m_side = side;
    out.m_gutterWidth = gutterWidth;
    const QFontMetricsF fm(font);
    out.m_rowHeight = std::ceil(fm.lineSpacing());
    const QList<DiffSegment> &segments = model.segments();
    const QList<ColorsOnLine> &colours = model.lineColours();
    out.m_elementOfSegment.fill(-1, segments.size());
    out.m_pieceOfSegment.fill(-1, segments.size());

    const bool left = side == Side::left;
    double x = gutterWidth;
    int rowStart = 0;
    auto add = [&](int segment, ElementKind kind, const QString &text) {
        Element element;
        element.segment = segment;
        element.kind = kind;
        element.x = x;
        if (kind != ElementKind::empty) {
            element.shown = kind == ElementKind::mark ? kMark : displayed(text);
            element.width = fm.horizontalAdvance(element.shown);
        }
        x += element.width;
        out.m_elements.append(element);
        out.m_pieceOfSegment[segment] = int(out.m_elements.size() - 1);
        return int(out.m_elements.size() - 1);
    };
    // Every line is a row, a blank one too, so the numbers run on as the file's lines do.
    auto closeRow = [&](int number, ColorsOnLine rowColours) {
        const int count = int(out.m_elements.size()) - rowStart;
        out.m_rows.append({number, rowColours, rowStart, count});
        out.m_rowOfElement.resize(out.m_elements.size(), int(out.m_rows.size() - 1));
        out.m_contentWidth = qMax(out.m_contentWidth, x);
        rowStart = int(out.m_elements.size());
        x = gutterWidth;
    };

    for (int i = 0; i < segments.size(); ++i) {
        const DiffSegment &segment = segments[i];
        switch (segment.kind) {
        case DiffSegmentKind::equalLineBreak:
        case DiffSegmentKind::deletedLineBreak:
        case DiffSegmentKind::insertedLineBreak: {
            // The break ends line n-1, numbered n from 1.
            const int number = segment.lineNumber;
            closeRow(number, colours.value(number - 1, ColorsOnLine::allWhite));
            if (segment.kind == DiffSegmentKind::deletedLineBreak)
                add(i, left ? ElementKind::mark : ElementKind::empty, {});
            else if (segment.kind == DiffSegmentKind::insertedLineBreak)
                add(i, left ? ElementKind::empty : ElementKind::mark, {});
            break;
        }
        case DiffSegmentKind::equalText:
            out.m_elementOfSegment[i] = add(i, ElementKind::text, segment.text);
            break;
        case DiffSegmentKind::deletedText:
            out.m_elementOfSegment[i] = add(i, left ? ElementKind::text : ElementKind::empty, segment.text);
            break;
        case DiffSegmentKind::insertedText:
            out.m_elementOfSegment[i] = add(i, left ? ElementKind::empty : ElementKind::text, segment.text);
            break;
        }
    }
    // What follows the last line break is a line only when it holds something.
    if (!segments.isEmpty() && int(out.m_elements.size()) > rowStart)
        closeRow(segments.constLast().lineNumber + 1, colours.isEmpty() ? ColorsOnLine::allWhite : colours.constLast());
    out.m_contentWidth = qMax(out.m_contentWidth, gutterWidth);
    return out;
}

QString DiffPaneRows::rowText(int row) const
{
    QString text;
    if (row < 0 || row >= m_rows.size())
        return text;
    const Row &r = m_rows[row];
    // A line of megabytes is read out by its start only.
    for (int i = r.firstElement; i < r.firstElement + r.elementCount && text.size() <= kShownTextChars; ++i)
        text += m_elements[i].shown;
    return shownText(text);
}

QRectF DiffPaneRows::elementBox(int element) const
{
    const int row = rowOfElement(element);
    if (row < 0)
        return {};
    const Element &e = m_elements[element];
    const double top = row * m_rowHeight;
    if (e.kind == ElementKind::empty)
        return {e.x, top + m_rowHeight / 2, 0, 0};
    return {e.x, top, e.width, m_rowHeight};
}

int DiffPaneRows::elementAt(const QPointF &point) const
{
    if (m_rowHeight <= 0 || point.y() < 0)
        return -1;
    const qsizetype row = qsizetype(point.y() / m_rowHeight);
    if (row >= m_rows.size())
        return -1;
    const Row &r = m_rows[row];
    for (int i = r.firstElement; i < r.firstElement + r.elementCount; ++i) {
        const Element &e = m_elements[i];
        if (e.width > 0 && point.x() >= e.x && point.x() < e.x + e.width)
            return i;
    }
    return -1;
}
