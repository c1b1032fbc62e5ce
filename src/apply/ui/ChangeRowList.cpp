#include "apply/ui/ChangeRowList.h"

#include "apply/ui/SlicedWork.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>

namespace {
// Made as soon as the list is: a small card is whole at the click, and Tab always finds a first
// row to go to.
constexpr int kFirstRows = 8;
// Rows beyond the view made in one step of the sliced work.
constexpr int kAheadPerStep = 2;

} // namespace

ChangeRowList::ChangeRowList(qsizetype count, QWidget *focusBefore, SlicedWork &work, QWidget *parent)
    : LazyColumn(int(count), {}, parent), m_work(work)
{
    setObjectName(QStringLiteral("changeRows"));
    setFocusBefore(focusBefore);
    // Dropped rows keep their parent until deleted: there may be thousands.
    setDroppedLeaveAtOnce(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && isAncestorOf(now))
            place(); // its neighbours now, before Tab looks for them
    });
}

void ChangeRowList::start(Factory factory)
{
    if (hasFactory() || m_stopped)
        return;
    setFactory(std::move(factory));
    place();
}

QSize ChangeRowList::sizeHint() const
{
    return {m_rowWidth, int(qMin<qint64>(qint64(m_rowHeight) * count(), QWIDGETSIZE_MAX))};
}

QSize ChangeRowList::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void ChangeRowList::stop()
{
    m_stopped = true;
}

bool ChangeRowList::takeApartSome()
{
    stop();
    if (built().empty())
        return false;
    for (int i = 0; i < 16 && !built().empty(); ++i)
        delete takeItem(built().rbegin()->first);
    return true;
}

void ChangeRowList::remakeBuilt(QWidget *focusBefore)
{
    setFocusBefore(focusBefore);
    if (!hasFactory() || m_stopped)
        return;
    QList<int> indexes;
    for (const auto &[index, row] : built())
        indexes.append(index);
    // In list order: each row then joins the focus chain after the one made before it.
    for (int index : std::as_const(indexes)) {
        dropItem(index);
        buildItem(index);
    }
}

bool ChangeRowList::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        watchAncestors();
        place();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        place();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool ChangeRowList::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ChangeRowList::watchAncestors()
{
    QList<QPointer<QWidget>> now;
    for (QWidget *up = parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget()) {
        now.append(up);
        // Past a scroll area's viewport only its size matters, and that reaches the viewport.
        if (qobject_cast<QAbstractScrollArea *>(up->parentWidget()) &&
            static_cast<QAbstractScrollArea *>(up->parentWidget())->viewport() == up)
            break;
    }
    if (now == m_watched)
        return;
    for (const QPointer<QWidget> &old : std::as_const(m_watched)) {
        if (old)
            old->removeEventFilter(this);
    }
    for (QWidget *up : std::as_const(now))
        up->installEventFilter(this);
    m_watched = now;
}

QRect ChangeRowList::viewRect() const
{
    if (!isVisible())
        return {};
    QRect view(QPoint(-QWIDGETSIZE_MAX / 2, -QWIDGETSIZE_MAX / 2), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QPoint offset; // this widget's origin in the coordinates of the next ancestor up
    for (const QWidget *w = this; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        offset += w->pos();
        view &= w->parentWidget()->rect().translated(-offset);
    }
    return view;
}

int ChangeRowList::focusedRow() const
{
    return itemHolding(QApplication::focusWidget());
}

bool ChangeRowList::alwaysBuilt(int index, int focused) const
{
    return index < kFirstRows || index == count() - 1 || (focused >= 0 && qAbs(index - focused) <= 1);
}

void ChangeRowList::itemMade(int index, QWidget *row)
{
    if (m_rowHeight > 0)
        row->setGeometry(0, index * m_rowHeight, width(), m_rowHeight);
}

void ChangeRowList::place()
{
    if (!hasFactory() || m_stopped || count() == 0)
        return;
    if (m_placing) {
        schedulePlace();
        return;
    }
    m_placing = true;
    if (m_rowHeight <= 0) {
        // Rows differ only in their texts and buttons, not in height: the first one's is every
        // row's.
        QWidget *first = buildItem(0);
        m_rowHeight = qMax(1, qMax(first->sizeHint().height(), first->minimumSizeHint().height()));
        m_rowWidth = first->sizeHint().width();
        updateGeometry();
    }
    const int height = m_rowHeight;
    const int focused = focusedRow();
    const int last = count() - 1;
    // The rows in view, those made around it, and those kept before they are let go.
    int viewFirst = 0, viewLast = -1;
    int keepFirst = 0, keepLast = -1;
    m_wantFirst = 0;
    m_wantLast = -1;
    if (const QRect view = viewRect(); !view.isEmpty()) {
        const int screen = view.height() / height + 1;
        const int top = view.top() >= 0 ? view.top() / height : -1;
        const int bottom = view.bottom() >= 0 ? view.bottom() / height : -1;
        viewFirst = qMax(0, top);
        viewLast = qMin(last, bottom);
        m_wantFirst = qMax(0, top - screen / 2);
        m_wantLast = qMin(last, bottom + screen / 2);
        keepFirst = top - 2 * screen;
        keepLast = bottom + 2 * screen;
    }
    QList<int> far;
    for (const auto &[index, row] : built()) {
        if ((index < keepFirst || index > keepLast) && !alwaysBuilt(index, focused))
            far.append(index);
    }
    for (int index : std::as_const(far))
        dropItem(index);
    for (int index = 0; index < qMin(kFirstRows, count()); ++index)
        buildItem(index);
    for (int index = viewFirst; index <= viewLast; ++index)
        buildItem(index);
    for (int index = qMax(0, focused - 1); focused >= 0 && index <= qMin(last, focused + 1); ++index)
        buildItem(index);
    buildItem(last);
    for (const auto &[index, row] : built()) {
        if (row)
            row->setGeometry(0, index * height, width(), height);
    }
    m_placing = false;
    if (!m_aheadQueued) {
        for (int index = m_wantFirst; index <= m_wantLast; ++index) {
            if (!rowAt(index)) {
                m_aheadQueued = true;
                m_work.add(this, [this] { return buildAhead(); });
                break;
            }
        }
    }
}

bool ChangeRowList::buildAhead()
{
    int made = 0;
    for (int index = m_wantFirst; index <= m_wantLast && !m_stopped; ++index) {
        if (rowAt(index))
            continue;
        if (made++ == kAheadPerStep)
            return true;
        buildItem(index);
    }
    m_aheadQueued = false;
    return false;
}
