#pragma once

#include <QRectF>
#include <QWidget>

// The rectangle of a drag over the Difference Checker, drawn above the whole window; it never
// takes the pointer.
class DragSelectionPainter : public QWidget
{
    Q_OBJECT
public:
    explicit DragSelectionPainter(QWidget *window);

    // Both corners in window coordinates.
    void setCorners(const QPointF &start, const QPointF &current);
    QRectF selection() const { return m_rect; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF m_rect;
};
