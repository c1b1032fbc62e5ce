#include "shell/ui/Spinner.h"

#include "shell/ui/Theme.h"

#include <QPainter>

Spinner::Spinner(QWidget *parent, int diameter) : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 6) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Theme::current().primary, qMax(2, m_diameter / 9));
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const int inset = pen.width();
    p.drawArc(rect().adjusted(inset, inset, -inset, -inset), -m_angle * 16, 270 * 16);
}
