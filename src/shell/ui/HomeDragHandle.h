#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

// A thin strip between two home areas that the user drags to resize them. The areas stay put
// while dragging; a bar in the primary colour follows the pointer, and the new size is applied
// when the drag ends. Under the pointer it shows itself, so it can be found.
class HomeDragHandle : public QWidget
{
    Q_OBJECT
public:
    enum Kind {
        leftWidthHandle,  // right edge of the left column
        leftHeightHandle, // between the projects panel and the history panel below it
        rightWidthHandle, // left edge of the history panel at the right
    };

    // `dragEnded` gets the handle's position at the start and the pointer's last position, along
    // the handle's axis, in the coordinates of the handle's parent.
    HomeDragHandle(Kind kind, std::function<void(Kind, double start, double pointer)> dragEnded, QWidget *parent);

    Kind kind() const { return m_kind; }
    bool vertical() const { return m_kind == leftHeightHandle; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    double along(QPointF inParent) const { return vertical() ? inParent.y() : inParent.x(); }

    Kind m_kind;
    std::function<void(Kind, double, double)> m_dragEnded;
    double m_start = 0;
    double m_pointer = 0;
    bool m_moved = false;
    QPointer<QWidget> m_bar;
};
