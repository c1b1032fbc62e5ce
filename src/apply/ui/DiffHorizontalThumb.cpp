#include "apply/ui/DiffHorizontalThumb.h"

#include "shell/ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

DiffHorizontalThumb::DiffHorizontalThumb(QScrollBar *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("horizontalThumb"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(thickness);
    connect(controller, &QScrollBar::valueChanged, this, &DiffHorizontalThumb::updatePosition);
    connect(controller, &QScrollBar::rangeChanged, this, &DiffHorizontalThumb::measure);
}

void DiffHorizontalThumb::measure()
{
    const double w = trackWidth();
    m_contentWidth = m_controller->maximum() + w;
    if (m_contentWidth > 0) {
        double length = w * w / m_contentWidth;
        if (std::isnan(length))
            length = minLength;
        length = qBound(minLength, length, qMax(minLength, w));
        // Everything fits: no bar.
        m_length = length >= w ? 0 : length;
    }
    updatePosition();
}

void DiffHorizontalThumb::updatePosition()
{
    const double w = trackWidth();
    const double maxOffset = m_controller->maximum();
    if (maxOffset > 0 && w - m_length > 0) {
        const double position = m_controller->value() / maxOffset * (w - m_length);
        m_position = std::isnan(position) ? 0 : position;
    } else {
        m_position = 0;
    }
    // Only the bar itself takes the pointer: taps beside it reach the rows below.
    setVisible(m_length > 0);
    if (m_length > 0)
        setMask(QRect(int(m_position), 0, int(std::ceil(m_length)) + 1, thickness));
    update();
}

void DiffHorizontalThumb::dragBy(double dx)
{
    const double room = trackWidth() - m_length;
    if (room <= 0 || m_length <= 0)
        return;
    m_position = qBound(0.0, m_position + dx, room);
    const double maxOffset = m_controller->maximum();
    m_controller->setValue(int(std::lround(qBound(0.0, m_position / room * maxOffset, maxOffset))));
    updatePosition();
}

void DiffHorizontalThumb::paintEvent(QPaintEvent *)
{
    if (m_length <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor colour = Theme::current().primary;
    colour.setAlphaF(0.15f);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(m_position, 0, m_length, thickness), 4, 4);
}

void DiffHorizontalThumb::mousePressEvent(QMouseEvent *event)
{
    m_lastX = event->position().x();
    event->accept();
}

void DiffHorizontalThumb::mouseMoveEvent(QMouseEvent *event)
{
    const double x = event->position().x();
    dragBy(x - m_lastX);
    m_lastX = x;
}
