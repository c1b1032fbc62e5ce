#include "apply/ui/DiffScrollPane.h"

#include "apply/ui/DiffHorizontalThumb.h"
#include "apply/ui/DiffPaneAccessible.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSet>

namespace {

struct PieceColours
{
    QColor text, background;
};

PieceColours coloursOf(const DiffSegment &segment)
{
    if (segment.isDeletion())
        return segment.selected ? PieceColours{QColor(0xE6, 0x51, 0x00), QColor(0xFF, 0xFD, 0xE7)}
                                : PieceColours{QColor(0xB7, 0x1C, 0x1C), QColor(0xFC, 0xE4, 0xEC)};
    return segment.selected ? PieceColours{QColor(0x1B, 0x5E, 0x20), QColor(0xE8, 0xF5, 0xE9)}
                            : PieceColours{QColor(0x0D, 0x47, 0xA1), QColor(0xBB, 0xDE, 0xFB)};
}

QString scrollBarSheet()
{
    QColor thumb = Theme::current().primary;
    thumb.setAlphaF(0.15f);
    return QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; border: none; margin: 0; }"
                          "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 20px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(Theme::css(thumb));
}

void mirror(QScrollBar *from, QScrollBar *to)
{
    // Equal offsets end the exchange, so the two columns never loop.
    if (to && to->value() != from->value())
        to->setValue(qBound(0, from->value(), to->maximum()));
}

} // namespace

DiffScrollPane::DiffScrollPane(const DiffLineModel *model, DiffPaneRows rows, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(model), m_rows(std::move(rows))
{
    setObjectName(m_rows.side() == DiffPaneRows::Side::left ? QStringLiteral("leftColumn")
                                                            : QStringLiteral("rightColumn"));
    // Code reads left to right in every UI language: "# Title" must never show as "Title #".
    setLayoutDirection(Qt::LeftToRight);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyleSheet(scrollBarSheet());
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFont(codeFont());
    m_thumb = new DiffHorizontalThumb(horizontalScrollBar(), this);
    // A focus stop whose keys step through the changes; read as a list of its rows.
    setFocusPolicy(Qt::StrongFocus);
    installDiffPaneAccessible();
}

namespace {
// Columns of code line up when every printable ASCII character advances alike. Fontconfig's
// fixed-pitch flag is no guide: it is missing on faces such as Noto Sans Mono, which do.
bool asciiAdvancesEqual(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal space = metrics.horizontalAdvance(QLatin1Char(' '));
    for (char c = '!'; c <= '~'; ++c) {
        if (metrics.horizontalAdvance(QLatin1Char(c)) != space)
            return false;
    }
    return true;
}
} // namespace

QFont DiffScrollPane::codeFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(Theme::current().bodyMedium.pixelSize());
    if (asciiAdvancesEqual(font))
        return font;
    // The system's monospace choice is not; a face that is, when one is installed.
    for (const QString &family : QFontDatabase::families()) {
        if (!QFontDatabase::isFixedPitch(family))
            continue;
        QFont fixed = font;
        fixed.setFamilies({family});
        if (asciiAdvancesEqual(fixed))
            return fixed;
    }
    return font;
}

void DiffScrollPane::setPartner(DiffScrollPane *partner)
{
    m_partner = partner;
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_partner)
            mirror(verticalScrollBar(), m_partner->verticalScrollBar());
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_partner)
            mirror(horizontalScrollBar(), m_partner->horizontalScrollBar());
    });
}

void DiffScrollPane::updateRanges()
{
    const QSize view = viewport()->size();
    // Room below the last row for the sideways bar.
    const int contentHeight = int(std::ceil(m_rows.contentHeight())) + DiffHorizontalThumb::thickness;
    verticalScrollBar()->setRange(0, qMax(0, contentHeight - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    verticalScrollBar()->setSingleStep(int(m_rows.rowHeight()));
    horizontalScrollBar()->setRange(0, qMax(0, int(std::ceil(m_rows.contentWidth())) - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    horizontalScrollBar()->setSingleStep(int(m_rows.rowHeight()));
    const QRect area = viewport()->geometry();
    m_thumb->setGeometry(area.left(), area.bottom() + 1 - DiffHorizontalThumb::thickness, area.width(),
                         DiffHorizontalThumb::thickness);
    m_thumb->measure();
    m_thumb->raise();
}

void DiffScrollPane::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
}

void DiffScrollPane::scrollContentsBy(int, int)
{
    viewport()->update();
}

QPointF DiffScrollPane::toContent(const QPointF &viewportPoint) const
{
    return viewportPoint + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

QPointF DiffScrollPane::toWindow(const QPointF &viewportPoint) const
{
    return viewportPoint + QPointF(viewport()->mapTo(window(), QPoint(0, 0)));
}

std::optional<QRectF> DiffScrollPane::segmentBox(int segment) const
{
    const int element = m_rows.elementOfSegment(segment);
    if (element < 0)
        return std::nullopt;
    return m_rows.elementBox(element);
}

std::optional<QRectF> DiffScrollPane::segmentBoxInWindow(int segment) const
{
    const std::optional<QRectF> box = segmentBox(segment);
    if (!box)
        return std::nullopt;
    return box->translated(toWindow(-QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value())));
}

double DiffScrollPane::viewportTopInWindow() const
{
    return viewport()->mapTo(window(), QPoint(0, 0)).y();
}

void DiffScrollPane::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    p.setLayoutDirection(Qt::LeftToRight);
    p.setFont(font());
    const ThemeData &t = Theme::current();
    const double rowHeight = m_rows.rowHeight();
    const double dx = horizontalScrollBar()->value();
    const double dy = verticalScrollBar()->value();
    const QRect dirty = event->rect();
    const QList<DiffPaneRows::Row> &rows = m_rows.rows();
    const QList<DiffPaneRows::Element> &elements = m_rows.elements();
    const QList<DiffSegment> &segments = m_model->segments();
    const QColor greyNumber(0x9E, 0x9E, 0x9E);
    const double ascent = QFontMetricsF(font()).ascent();
    const double baselineOffset = (rowHeight - QFontMetricsF(font()).height()) / 2 + ascent;

    const int ringedChange = m_ringed && m_currentSegment >= 0 ? segments[m_currentSegment].diffIndex : -1;
    m_paintedRows = 0;
    if (rowHeight <= 0)
        return;
    // Only the rows that meet the area to repaint.
    const qsizetype first = qMax<qsizetype>(0, qsizetype((dirty.top() + dy) / rowHeight));
    const qsizetype last = qMin<qsizetype>(rows.size() - 1, qsizetype((dirty.bottom() + dy) / rowHeight));
    for (qsizetype r = first; r <= last; ++r) {
        const DiffPaneRows::Row &row = rows[r];
        const double top = r * rowHeight - dy;
        const double baseline = top + baselineOffset;
        p.setPen(row.colours == ColorsOnLine::allWhite ? greyNumber : t.textColor);
        // At the gutter's start, so the gutter's 8 units all lie between the number and the text.
        p.drawText(QPointF(-dx, baseline), QString::number(row.number));
        for (int i = row.firstElement; i < row.firstElement + row.elementCount; ++i) {
            const DiffPaneRows::Element &e = elements[i];
            if (e.kind == DiffPaneRows::ElementKind::empty)
                continue;
            const double x = e.x - dx;
            if (x > dirty.right() || x + e.width < dirty.left())
                continue;
            const DiffSegment &segment = segments[e.segment];
            if (segment.isDeletion() || segment.isInsertion()) {
                const PieceColours colours = coloursOf(segment);
                p.fillRect(QRectF(x, top, e.width, rowHeight), colours.background);
                p.setPen(colours.text);
            } else {
                p.setPen(t.textColor);
            }
            p.drawText(QPointF(x, baseline), e.shown);
            if (segment.diffIndex == ringedChange) {
                p.setPen(QPen(t.primary, 2));
                p.drawRect(QRectF(x + 1, top + 1, qMax(2.0, e.width - 2), rowHeight - 2));
            }
        }
        ++m_paintedRows;
    }
}

int DiffScrollPane::changeAt(const QPointF &viewportPoint) const
{
    const int element = m_rows.elementAt(toContent(viewportPoint));
    if (element < 0)
        return -1;
    const int segment = m_rows.elements()[element].segment;
    const DiffSegment &s = m_model->segments()[segment];
    const bool mine = m_rows.side() == DiffPaneRows::Side::left ? s.isDeletion() : s.isInsertion();
    return mine ? segment : -1;
}

void DiffScrollPane::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    m_pressAt = event->position();
    m_dragging = false;
    event->accept();
}

void DiffScrollPane::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->position();
    if (!m_pressAt) {
        viewport()->setCursor(changeAt(at) >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
        return;
    }
    if (!m_dragging) {
        if ((at - *m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        emit dragStarted(toWindow(*m_pressAt));
    }
    emit dragMoved(toWindow(at));
}

void DiffScrollPane::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_pressAt) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const bool dragged = m_dragging;
    m_pressAt.reset();
    m_dragging = false;
    if (dragged) {
        emit dragMoved(toWindow(event->position()));
        emit dragFinished();
        return;
    }
    const int segment = changeAt(event->position());
    if (segment >= 0)
        emit tapped(segment);
}

void DiffScrollPane::keyPressEvent(QKeyEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_P:
            emit stepRequested(-1);
            return;
        case Qt::Key_Down:
        case Qt::Key_N:
            emit stepRequested(1);
            return;
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            emit toggleRequested();
            return;
        default:
            break;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void DiffScrollPane::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // A click comes to act where it points: only keys bring the current change into view.
    emit focusMoved(true, event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason);
}

void DiffScrollPane::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    emit focusMoved(false, false);
}

void DiffScrollPane::setCurrentChange(int segment, bool ringed)
{
    if (segment == m_currentSegment && ringed == m_ringed)
        return;
    m_currentSegment = segment;
    m_ringed = ringed;
    viewport()->update();
}

int DiffScrollPane::rowOfSegment(int segment) const
{
    if (segment < 0)
        return -1;
    return m_rows.rowOfElement(m_rows.pieceOfSegment(segment));
}

void DiffScrollPane::revealSegment(int segment)
{
    const int piece = m_rows.pieceOfSegment(segment);
    const int row = m_rows.rowOfElement(piece);
    if (row < 0)
        return;
    const double rowHeight = m_rows.rowHeight();
    const double top = row * rowHeight;
    QScrollBar *vertical = verticalScrollBar();
    const int visible = viewport()->height() - DiffHorizontalThumb::thickness;
    if (top < vertical->value() || top + rowHeight > vertical->value() + visible)
        vertical->setValue(qBound(0, int(top) - visible / 3, vertical->maximum()));
    const DiffPaneRows::Element &e = m_rows.elements()[piece];
    QScrollBar *horizontal = horizontalScrollBar();
    if (e.x < horizontal->value() || e.x + e.width > horizontal->value() + viewport()->width())
        horizontal->setValue(qBound(0, int(e.x - m_rows.gutterWidth()), horizontal->maximum()));
}

QString DiffScrollPane::rowAccessibleText(int row) const
{
    if (row < 0 || row >= m_rows.rows().size())
        return {};
    const DiffPaneRows::Row &r = m_rows.rows()[row];
    QString text = QString::number(r.number);
    if (const QString shown = m_rows.rowText(row); !shown.isEmpty())
        text += QLatin1Char(' ') + shown;
    // The choice of each change the row shows, once per change.
    QStringList choices;
    QSet<int> told;
    for (int i = r.firstElement; i < r.firstElement + r.elementCount; ++i) {
        const DiffPaneRows::Element &e = m_rows.elements()[i];
        const DiffSegment &segment = m_model->segments()[e.segment];
        if (e.kind == DiffPaneRows::ElementKind::empty || !(segment.isDeletion() || segment.isInsertion()) ||
            told.contains(segment.diffIndex))
            continue;
        told.insert(segment.diffIndex);
        if (segment.isDeletion())
            choices.append(segment.selected ? translate(QStringLiteral("Kept")) : translate(QStringLiteral("Dropped")));
        else
            choices.append(segment.selected ? translate(QStringLiteral("Accepted"))
                                            : translate(QStringLiteral("Rejected")));
    }
    if (!choices.isEmpty())
        text += QStringLiteral(" (") + choices.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

QRect DiffScrollPane::rowRectInViewport(int row) const
{
    const double rowHeight = m_rows.rowHeight();
    return QRect(0, int(row * rowHeight) - verticalScrollBar()->value(), viewport()->width(), int(rowHeight));
}

void DiffScrollPane::tellCurrentRow(bool focusMoved)
{
    const int row = currentRow();
    if (row < 0 || !QAccessible::isActive())
        return;
    if (QAccessibleInterface *item = diffRowAccessible(this, row)) {
        QAccessibleEvent event(item, focusMoved ? QAccessible::Focus : QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}
