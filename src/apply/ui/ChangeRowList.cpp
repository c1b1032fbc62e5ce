#include "apply/ui/ChangeRowList.h"

#include "apply/ui/SlicedWork.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>

namespace {
// Made as soon as the list is: a small card is whole at the click, and Tab always finds a first
// row to go to.
constexpr qsizetype kFirstRows = 8;
// Rows beyond the view made in one step of the sliced work.
constexpr int kAheadPerStep = 2;

QList<QWidget *> focusStops(const QWidget *row)
{
    QList<QWidget *> stops;
    for (QWidget *widget : row->findChildren<QWidget *>()) {
        if (widget->focusPolicy() & Qt::TabFocus)
            stops.append(widget);
    }
    return stops;
}
} // namespace

ChangeRowList::ChangeRowList(qsizetype count, QWidget *focusBefore, SlicedWork &work, QWidget *parent)
    : QWidget(parent), m_count(count), m_focusBefore(focusBefore), m_work(work)
{
    setObjectName(QStringLiteral("changeRows"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && isAncestorOf(now))
            place(); // its neighbours now, before Tab looks for them
    });
}

void ChangeRowList::start(Factory factory)
{
    if (m_factory || m_stopped)
        return;
    m_factory = std::move(factory);
    place();
}

QWidget *ChangeRowList::rowAt(qsizetype index) const
{
    const auto it = m_built.find(index);
    return it == m_built.end() ? nullptr : it->second.data();
}

QSize ChangeRowList::sizeHint() const
{
    return {m_rowWidth, int(qMin<qint64>(qint64(m_rowHeight) * m_count, QWIDGETSIZE_MAX))};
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
    if (m_built.empty())
        return false;
    for (int i = 0; i < 16 && !m_built.empty(); ++i) {
        delete m_built.rbegin()->second.data();
        m_built.erase(std::prev(m_built.end()));
    }
    return true;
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

qsizetype ChangeRowList::focusedRow() const
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return -1;
    while (focused->parentWidget() != this)
        focused = focused->parentWidget();
    for (const auto &[index, row] : m_built) {
        if (row == focused)
            return index;
    }
    return -1;
}

bool ChangeRowList::alwaysBuilt(qsizetype index, qsizetype focused) const
{
    return index < kFirstRows || index == m_count - 1 || (focused >= 0 && qAbs(index - focused) <= 1);
}

QWidget *ChangeRowList::build(qsizetype index)
{
    if (QWidget *row = rowAt(index))
        return row;
    QWidget *row = m_factory(index);
    row->setParent(this);
    m_built[index] = row;
    chainFocus(index);
    if (m_rowHeight > 0)
        row->setGeometry(0, int(index * m_rowHeight), width(), m_rowHeight);
    row->show();
    return row;
}

void ChangeRowList::drop(qsizetype index)
{
    const auto it = m_built.find(index);
    if (it == m_built.end())
        return;
    QPointer<QWidget> row = it->second;
    m_built.erase(it);
    if (!row)
        return;
    // Deleted on a later turn, as it may be handling an event of its own. It keeps its parent
    // until then: taking it out of the window walks the window's whole focus chain.
    row->hide();
    row->deleteLater();
}

void ChangeRowList::chainFocus(qsizetype index)
{
    // A widget given a parent joins the end of its window's focus chain.
    const QList<QWidget *> own = focusStops(m_built[index]);
    QWidget *after = m_focusBefore;
    for (auto it = std::make_reverse_iterator(m_built.find(index)); it != m_built.rend(); ++it) {
        if (!it->second)
            continue;
        const QList<QWidget *> before = focusStops(it->second);
        if (!before.isEmpty()) {
            after = before.last();
            break;
        }
    }
    if (!after)
        after = this; // the list's own place in the chain, not the chain's end
    for (QWidget *widget : own) {
        QWidget::setTabOrder(after, widget);
        after = widget;
    }
}

void ChangeRowList::schedulePlace()
{
    if (m_placePending)
        return;
    m_placePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_placePending = false;
            place();
        },
        Qt::QueuedConnection);
}

void ChangeRowList::place()
{
    if (!m_factory || m_stopped || m_count == 0)
        return;
    if (m_placing) {
        schedulePlace();
        return;
    }
    m_placing = true;
    if (m_rowHeight <= 0) {
        // Rows differ only in their texts and buttons, not in height: the first one's is every
        // row's.
        QWidget *first = build(0);
        m_rowHeight = qMax(1, qMax(first->sizeHint().height(), first->minimumSizeHint().height()));
        m_rowWidth = first->sizeHint().width();
        updateGeometry();
    }
    const int height = m_rowHeight;
    const qsizetype focused = focusedRow();
    // The rows in view, those made around it, and those kept before they are let go.
    qsizetype viewFirst = 0, viewLast = -1;
    qsizetype keepFirst = 0, keepLast = -1;
    m_wantFirst = 0;
    m_wantLast = -1;
    if (const QRect view = viewRect(); !view.isEmpty()) {
        const qsizetype screen = view.height() / height + 1;
        const qsizetype top = qsizetype(view.top() >= 0 ? view.top() / height : -1);
        const qsizetype bottom = qsizetype(view.bottom() >= 0 ? view.bottom() / height : -1);
        viewFirst = qMax<qsizetype>(0, top);
        viewLast = qMin(m_count - 1, bottom);
        m_wantFirst = qMax<qsizetype>(0, top - screen / 2);
        m_wantLast = qMin(m_count - 1, bottom + screen / 2);
        keepFirst = top - 2 * screen;
        keepLast = bottom + 2 * screen;
    }
    for (auto it = m_built.begin(); it != m_built.end();) {
        const qsizetype index = (it++)->first;
        if ((index < keepFirst || index > keepLast) && !alwaysBuilt(index, focused))
            drop(index);
    }
    for (qsizetype index = 0; index < qMin(kFirstRows, m_count); ++index)
        build(index);
    for (qsizetype index = viewFirst; index <= viewLast; ++index)
        build(index);
    for (qsizetype index = qMax<qsizetype>(0, focused - 1); focused >= 0 && index <= qMin(m_count - 1, focused + 1);
         ++index)
        build(index);
    build(m_count - 1);
    for (const auto &[index, row] : m_built) {
        if (row)
            row->setGeometry(0, int(index * height), width(), height);
    }
    m_placing = false;
    if (!m_aheadQueued) {
        for (qsizetype index = m_wantFirst; index <= m_wantLast; ++index) {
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
    for (qsizetype index = m_wantFirst; index <= m_wantLast && !m_stopped; ++index) {
        if (rowAt(index))
            continue;
        if (made++ == kAheadPerStep)
            return true;
        build(index);
    }
    m_aheadQueued = false;
    return false;
}
