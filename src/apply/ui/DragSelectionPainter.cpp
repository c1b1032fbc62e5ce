#include "apply/ui/DragSelectionPainter.h"

#include <QEvent>
#include <QPainter>

namespace {
// Follows the window's size while it is shown.
class ResizeFollower : public QObject
{
public:
    explicit ResizeFollower(QWidget *overlay) : QObject(overlay), m_overlay(overlay) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_overlay->setGeometry(static_cast<QWidget *>(watched)->rect());
        return false;
    }

private:
    QWidget *m_overlay;
};
} // namespace

DragSelectionPainter::DragSelectionPainter(QWidget *window) : QWidget(window)
{
    setObjectName(QStringLiteral("dragSelection"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(window->rect());
    window->installEventFilter(new ResizeFollower(this));
    raise();
    show();
}

void DragSelectionPainter::setCorners(const QPointF &start, const QPointF &current)
{
    const QRectF rect = QRectF(start, current).normalized();
    if (rect == m_rect)
        return;
    m_rect = rect;
    update();
}

void DragSelectionPainter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QColor fill(0x21, 0x96, 0xF3);
    fill.setAlphaF(0.3f);
    p.fillRect(m_rect, fill);
}
