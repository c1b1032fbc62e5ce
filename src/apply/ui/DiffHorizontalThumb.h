#pragma once

#include <QWidget>

class QScrollBar;

// The thin bar along the bottom of a Difference Checker column that shows and moves its
// sideways offset; hidden while every row fits the column.
class DiffHorizontalThumb : public QWidget
{
    Q_OBJECT
public:
    static constexpr double minLength = 20;
    static constexpr int thickness = 8;

    // `controller` holds the column's sideways offset and its maximum.
    DiffHorizontalThumb(QScrollBar *controller, QWidget *parent);

    double length() const { return m_length; }
    double position() const { return m_position; }
    double contentWidth() const { return m_contentWidth; }

    // Recomputes the length for the column's width and content, then the position.
    void measure();
    void updatePosition();
    // Moves the bar by `dx` pixels and scrolls the column to match.
    void dragBy(double dx);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    double trackWidth() const { return width(); }

    QScrollBar *m_controller;
    double m_contentWidth = 0;
    double m_length = minLength;
    double m_position = 0;
    double m_lastX = 0;
};
