#include "shell/ui/FocusRing.h"

#include "shell/UiMetrics.h"
#include "shell/ui/Theme.h"

#include <QFocusEvent>
#include <QPainter>

namespace {
QPointer<FocusRing> s_ring;
// Whether the user's last input was a key rather than the mouse: focus that the program moves
// then shows its ring too.
bool s_keyboardInUse = false;

// The page inside a web view draws its own focus.
bool drawsItsOwnFocus(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w->inherits("QWebEngineView"))
            return true;
    }
    return false;
}

class FocusWatcher : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress)
            s_keyboardInUse = true;
        else if (event->type() == QEvent::MouseButtonPress)
            s_keyboardInUse = false;
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            FocusRing::focusEntered(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event)->reason());
        return false;
    }
};

int margin()
{
    return UiMetrics::px(2) + 2; // the gap to the widget, then the 2 px line
}
} // namespace

FocusRing::FocusRing() : QWidget(nullptr)
{
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void FocusRing::install(QObject *application)
{
    application->installEventFilter(new FocusWatcher(application));
}

QWidget *FocusRing::target()
{
    return s_ring && s_ring->isVisible() ? s_ring->m_target.data() : nullptr;
}

void FocusRing::focusEntered(QWidget *widget, Qt::FocusReason reason)
{
    // A dialog is told it has focus as it opens, before its control is: the control gets the ring.
    if (widget->inherits("FocusRing") || widget->isWindow())
        return;
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        break;
    case Qt::ActiveWindowFocusReason:
        // A dialog that opens, or the window a dialog hands the keys back to, while the user is on
        // the keyboard: the ring shows where the keys are.
        if (s_keyboardInUse)
            break;
        [[fallthrough]];
    case Qt::PopupFocusReason:
        // A window or a menu giving focus back: the ring stays where the keyboard left it.
        if (s_ring && s_ring->m_target == widget)
            return;
        [[fallthrough]];
    case Qt::MouseFocusReason:
        if (s_ring)
            s_ring->release();
        return;
    default:
        if (s_keyboardInUse)
            break;
        if (s_ring)
            s_ring->release();
        return;
    }
    if (drawsItsOwnFocus(widget)) {
        if (s_ring)
            s_ring->release();
        return;
    }
    if (!s_ring)
        s_ring = new FocusRing;
    s_ring->follow(widget);
}

void FocusRing::follow(QWidget *widget)
{
    release();
    m_target = widget;
    // Drawn in the widget's parent, so a widget scrolled partly out of view clips its ring too.
    QWidget *host = widget->parentWidget() ? widget->parentWidget() : widget;
    if (parentWidget() != host)
        setParent(host);
    widget->installEventFilter(this);
    m_targetGone = connect(widget, &QObject::destroyed, this, &QWidget::hide);
    place();
    show();
    raise();
}

void FocusRing::release()
{
    if (m_target)
        m_target->removeEventFilter(this);
    disconnect(m_targetGone);
    m_target = nullptr;
    hide();
}

void FocusRing::place()
{
    if (!m_target || !parentWidget())
        return;
    QRect area = m_target == parentWidget() ? m_target->rect()
                                            : m_target->geometry().adjusted(-margin(), -margin(), margin(), margin());
    area = area.intersected(parentWidget()->rect());
    setGeometry(area);
    raise();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            place();
            break;
        case QEvent::Hide:
        case QEvent::ParentChange:
            release();
            break;
        case QEvent::FocusOut:
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason &&
                static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                release();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Theme::current().primary, 2));
    painter.setBrush(Qt::NoBrush);
    const qreal radius = UiMetrics::px(6);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
}
