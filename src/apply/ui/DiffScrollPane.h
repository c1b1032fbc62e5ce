#pragma once

#include "apply/ui/DiffPaneRows.h"

#include <QAbstractScrollArea>
#include <QPointer>
#include <optional>

class DiffHorizontalThumb;

// One column of the Difference Checker. Its rows are laid out once and painted as they come into
// view, so a file of many thousand lines scrolls as smoothly as a short one; a change of choices
// only repaints. Every scroll is mirrored to the partner column.
class DiffScrollPane : public QAbstractScrollArea
{
    Q_OBJECT
public:
    DiffScrollPane(const DiffLineModel *model, DiffPaneRows rows, QWidget *parent = nullptr);

    // Code in the system's monospace font, at the theme's body size; in a face whose ASCII
    // characters all advance alike when the system's choice is not one.
    static QFont codeFont();

    void setPartner(DiffScrollPane *partner);
    const DiffPaneRows &rows() const { return m_rows; }
    DiffHorizontalThumb *horizontalThumb() const { return m_thumb; }
    // The segment's element box, in the column's content or in window coordinates; none for a
    // segment without an element on this side.
    std::optional<QRectF> segmentBox(int segment) const;
    std::optional<QRectF> segmentBoxInWindow(int segment) const;
    // The visible area's top edge in window coordinates.
    double viewportTopInWindow() const;
    // How many rows the last paint drew.
    int paintedRowCount() const { return m_paintedRows; }

    // The change the keys act on, by its first segment (-1 for none); ringed while a column has
    // the focus.
    void setCurrentChange(int segment, bool ringed);
    int currentChange() const { return m_currentSegment; }
    // The row holding the segment's piece on this side, -1 for none.
    int rowOfSegment(int segment) const;
    // The row of the current change, -1 for none.
    int currentRow() const { return rowOfSegment(m_currentSegment); }
    // Scrolls both columns so the segment's piece is in view.
    void revealSegment(int segment);
    // A row as a screen reader hears it: its number, its text and the choice of each change on it.
    QString rowAccessibleText(int row) const;
    QRect rowRectInViewport(int row) const;
    // Tells a screen reader that the current row's words changed, or that it now has the focus.
    void tellCurrentRow(bool focusMoved);

signals:
    // A changed piece of this side was tapped.
    void tapped(int segment);
    // A drag over the columns, in window coordinates.
    void dragStarted(const QPointF &start);
    void dragMoved(const QPointF &current);
    void dragFinished();
    // Keys: step to the next (1) or previous (-1) change of this side, or switch the current one.
    void stepRequested(int delta);
    void toggleRequested();
    void focusMoved(bool in, bool byKeys);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateRanges();
    QPointF toContent(const QPointF &viewportPoint) const;
    QPointF toWindow(const QPointF &viewportPoint) const;
    // The tappable segment under a viewport point: a changed piece of this side, else -1.
    int changeAt(const QPointF &viewportPoint) const;

    const DiffLineModel *m_model;
    DiffPaneRows m_rows;
    QPointer<DiffScrollPane> m_partner;
    DiffHorizontalThumb *m_thumb = nullptr;
    int m_paintedRows = 0;
    std::optional<QPointF> m_pressAt; // viewport coordinates
    bool m_dragging = false;
    int m_currentSegment = -1;
    bool m_ringed = false;
};
