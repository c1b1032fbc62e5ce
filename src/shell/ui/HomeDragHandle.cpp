#include "shell/ui/HomeDragHandle.h"

#include "shell/ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>

HomeDragHandle::HomeDragHandle(Kind kind, std::function<void(Kind, double, double)> dragEnded, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_dragEnded(std::move(dragEnded))
{
    static const char *const names[] = {"leftWidthHandle", "leftHeightHandle", "rightWidthHandle"};
    setObjectName(QLatin1String(names[kind]));
    setCursor(vertical() ? Qt::SplitVCursor : Qt::SplitHCursor);
    setAttribute(Qt::WA_Hover);
}

void HomeDragHandle::enterEvent(QEnterEvent *)
{
    update();
}

void HomeDragHandle::leaveEvent(QEvent *)
{
    update();
}

void HomeDragHandle::paintEvent(QPaintEvent *)
{
    if (underMouse())
        QPainter(this).fillRect(rect(), Theme::current().highlight);
}

void HomeDragHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_start = along(pos());
    m_pointer = along(mapToParent(event->position()));
    m_moved = false;
    delete m_bar;
    m_bar = new QWidget(parentWidget());
    m_bar->setObjectName(QStringLiteral("dragFeedbackBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bar->setStyleSheet(QStringLiteral("background: ") + Theme::css(Theme::current().primary));
    m_bar->setGeometry(geometry());
    m_bar->show();
    m_bar->raise();
}

void HomeDragHandle::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_bar)
        return;
    m_moved = true;
    m_pointer = along(mapToParent(event->position()));
    // Only the bar moves while dragging, along the handle's axis.
    if (vertical())
        m_bar->move(m_bar->x(), qRound(m_pointer));
    else
        m_bar->move(qRound(m_pointer), m_bar->y());
}

void HomeDragHandle::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_bar)
        return;
    delete m_bar;
    // A click without movement is not a drag.
    if (m_moved && m_dragEnded)
        m_dragEnded(m_kind, m_start, m_pointer);
}
