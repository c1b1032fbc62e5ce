#include "shell/ui/LazyCardColumn.h"

#include "shell/UiMetrics.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {
// Cards built ahead of the view in one pass; the rest follow on later turns, so a jump across
// the list never builds a whole screen and its margins at once.
constexpr int kAheadPerPass = 2;
// Rounds of building what the view shows while measured heights move what it shows.
constexpr int kFillRounds = 24;
// Entries tried past one whose card has no control, when Tab looks for the next one.
constexpr int kTabSearch = 8;
// An offset that puts the view at the very top of the list, margin included, whatever the
// held entry's place.
constexpr int kFromStart = -(1 << 28);

} // namespace

LazyCardColumn::LazyCardColumn(QScrollArea *scroll, Factory factory, int count, QWidget *parent)
    : LazyColumn(count, std::move(factory), parent), m_scroll(scroll), m_heights(size_t(std::max(0, count)), -1),
      m_heldOffset(kFromStart)
{
    setObjectName(QStringLiteral("lazyCardColumn"));
    QScrollBar *bar = scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LazyCardColumn::onScrolled);
    // The view's height changed: the held entry (or the end) is put back in its place.
    connect(bar, &QScrollBar::rangeChanged, this, [this] {
        if (!m_placing)
            schedulePlace();
    });
    schedulePlace();
}

QList<QWidget *> LazyCardColumn::builtCards() const
{
    QList<QWidget *> cards;
    for (const auto &[index, card] : built()) {
        if (card)
            cards.append(card);
    }
    return cards;
}

void LazyCardColumn::insertAt(int index)
{
    index = std::clamp(index, 0, count());
    insertItem(index);
    m_heights.insert(m_heights.begin() + index, -1);
    // What the view shows stays; at the very top, the new first entry shows.
    if (index <= m_held && !(m_held == 0 && m_heldOffset == kFromStart))
        ++m_held;
    place();
}

void LazyCardColumn::removeAt(int index)
{
    if (index < 0 || index >= count())
        return;
    forgetHeight(index);
    removeItem(index);
    m_heights.erase(m_heights.begin() + index);
    if (index < m_held)
        --m_held;
    else if (index == m_held && m_heldOffset > 0)
        m_heldOffset = 0; // the entry that takes its place shows from its top
    m_held = std::clamp(m_held, 0, std::max(0, count() - 1));
    place();
}

void LazyCardColumn::rebuildCard(int index)
{
    if (index < 0 || index >= count() || !itemAt(index))
        return;
    // The pressed control may be in it: focus goes to the same control of the new card, not on
    // to the next entry's first one.
    const UiKit::FocusSpot spot = UiKit::focusSpotIn(itemAt(index));
    dropItem(index);
    forgetHeight(index);
    place();
    UiKit::restoreFocus(spot, itemAt(index));
}

void LazyCardColumn::remeasure(int index)
{
    if (index < 0 || index >= count())
        return;
    forgetHeight(index);
    place();
}

QWidget *LazyCardColumn::showEntry(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    ensureBuilt(index);
    scrollIntoView(index, false);
    return itemAt(index);
}

void LazyCardColumn::takeScrollKeysFrom(QWidget *page)
{
    if (m_keysFrom)
        m_keysFrom->removeEventFilter(this);
    m_keysFrom = page;
    // On the next turn: the page may be running its event filters now (a list rebuilt on a
    // language change), and a filter put in front of that list then runs the one running again,
    // which builds another list, without end.
    if (page) {
        QTimer::singleShot(0, this, [this, page = QPointer<QWidget>(page)] {
            if (page && page == m_keysFrom)
                page->installEventFilter(this);
        });
    }
}

void LazyCardColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Placing resizes the column to its cards; only a new width asks for another pass then.
    if (m_placing) {
        if (event->size().width() != event->oldSize().width())
            schedulePlace();
        return;
    }
    place();
}

bool LazyCardColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && watched->parent() == this) {
        m_relaidOut.insert(static_cast<QWidget *>(watched));
        scheduleRemeasure();
    }
    if (watched == m_keysFrom && event->type() == QEvent::KeyPress && m_scroll->widget() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            static const QHash<int, QAbstractSlider::SliderAction> actions{
                {Qt::Key_PageUp, QAbstractSlider::SliderPageStepSub},
                {Qt::Key_PageDown, QAbstractSlider::SliderPageStepAdd},
                {Qt::Key_Home, QAbstractSlider::SliderToMinimum},
                {Qt::Key_End, QAbstractSlider::SliderToMaximum}};
            if (const auto action = actions.constFind(key->key()); action != actions.constEnd()) {
                m_scroll->verticalScrollBar()->triggerAction(*action);
                key->accept();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool LazyCardColumn::focusNextPrevChild(bool next)
{
    QWidget *focus = QApplication::focusWidget();
    const int at = itemHolding(focus);
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    const QList<QWidget *> stops = tabStopsOf(itemAt(at));
    // Inside the card the window's focus chain has its controls in order.
    if (stops.isEmpty() || focus != (next ? stops.last() : stops.first()))
        return QWidget::focusNextPrevChild(next);
    // The neighbouring entry, wherever the view is: its card may be far from the built ones.
    const int step = next ? 1 : -1;
    for (int j = at + step, tried = 0; j >= 0 && j < count() && tried < kTabSearch; j += step, ++tried) {
        const QList<QWidget *> targets = tabStopsOf(ensureBuilt(j));
        if (targets.isEmpty())
            continue;
        scrollIntoView(j, next);
        QWidget *target = next ? targets.first() : targets.last();
        target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return leaveList(focus, next);
}

bool LazyCardColumn::leaveList(QWidget *from, bool next)
{
    // Past the first or last entry: to what precedes or follows the list, passing over any card
    // the chain still holds.
    const auto step = [next](QWidget *w) { return next ? w->nextInFocusChain() : w->previousInFocusChain(); };
    for (QWidget *w = step(from); w && w != from; w = step(w)) {
        if (w == this || isAncestorOf(w))
            continue;
        if (takesTab(w) && w->isVisible() && w->window() == window()) {
            // A screen of regions may send the keys to its next region instead.
            if (!UiKit::tabAcrossRegions(from, w, next))
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

void LazyCardColumn::scheduleRemeasure()
{
    if (m_remeasurePending)
        return;
    m_remeasurePending = true;
    // After the card has laid itself out.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_remeasurePending = false;
            remeasureBuilt();
        },
        Qt::QueuedConnection);
}

void LazyCardColumn::remeasureBuilt()
{
    // Only the cards that laid themselves out again.
    const QSet<QWidget *> relaidOut = std::exchange(m_relaidOut, {});
    for (const auto &[index, card] : built()) {
        if (card && m_heights[size_t(index)] >= 0 && relaidOut.contains(card))
            setHeight(index, measure(card));
    }
    place();
}

void LazyCardColumn::onScrolled(int value)
{
    // Moves the column made itself, or a clamp to a new range, keep what is held.
    if (m_placing || m_scroll->widget() != this ||
        value == std::min(wantedTop(), m_scroll->verticalScrollBar()->maximum()))
        return;
    holdEntryAt(value);
    schedulePlace();
}

void LazyCardColumn::holdEntryAt(int value)
{
    layOutTops();
    const int maximum = m_scroll->verticalScrollBar()->maximum();
    m_atEnd = maximum > 0 && value >= maximum;
    if (m_atEnd || count() == 0)
        return;
    if (value <= 0) {
        m_held = 0;
        m_heldOffset = kFromStart;
        return;
    }
    m_held = entryAt(value);
    m_heldOffset = value - m_tops[size_t(m_held)];
}

int LazyCardColumn::heightOf(int index) const
{
    const int height = m_heights[size_t(index)];
    return height >= 0 ? height : estimatedHeight();
}

int LazyCardColumn::estimatedHeight() const
{
    return m_measuredCount > 0 ? int(m_measuredSum / m_measuredCount) : UiMetrics::px(200);
}

int LazyCardColumn::measure(QWidget *card) const
{
    card->ensurePolished();
    const int forWidth = card->heightForWidth(std::max(1, m_width));
    return std::max(forWidth >= 0 ? forWidth : card->sizeHint().height(), card->minimumSizeHint().height());
}

void LazyCardColumn::setHeight(int index, int height)
{
    forgetHeight(index);
    m_heights[size_t(index)] = height;
    m_measuredSum += height;
    ++m_measuredCount;
}

void LazyCardColumn::forgetHeight(int index)
{
    int &height = m_heights[size_t(index)];
    if (height < 0)
        return;
    m_measuredSum -= height;
    --m_measuredCount;
    height = -1;
}

QWidget *LazyCardColumn::ensureBuilt(int index)
{
    if (QWidget *card = itemAt(index)) {
        if (m_heights[size_t(index)] < 0)
            setHeight(index, measure(card));
        return card;
    }
    return buildItem(index);
}

void LazyCardColumn::itemMade(int index, QWidget *card)
{
    card->installEventFilter(this);
    setHeight(index, measure(card));
    const int top = size_t(index) < m_tops.size() ? m_tops[size_t(index)] : m_margin;
    card->setGeometry(m_margin, top, std::max(0, m_width), m_heights[size_t(index)]);
}

void LazyCardColumn::layOutTops()
{
    const size_t n = m_heights.size();
    m_tops.resize(n + 1);
    const int estimate = estimatedHeight();
    int y = m_margin;
    for (size_t i = 0; i < n; ++i) {
        m_tops[i] = y;
        y += (m_heights[i] >= 0 ? m_heights[i] : estimate) + m_spacing;
    }
    m_tops[n] = (n == 0 ? y : y - m_spacing) + m_margin;
}

int LazyCardColumn::entryAt(int y) const
{
    if (count() == 0)
        return 0;
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    return std::clamp(int(after - m_tops.begin()) - 1, 0, count() - 1);
}

int LazyCardColumn::viewHeight() const
{
    return std::max(1, m_scroll->viewport()->height());
}

int LazyCardColumn::wantedTop() const
{
    if (count() == 0 || m_tops.size() != m_heights.size() + 1)
        return 0;
    const int maximum = std::max(0, m_tops.back() - viewHeight());
    if (m_atEnd)
        return maximum;
    return std::clamp(m_tops[size_t(std::clamp(m_held, 0, count() - 1))] + m_heldOffset, 0, maximum);
}

bool LazyCardColumn::fillView()
{
    layOutTops();
    const int top = wantedTop();
    const int bottom = top + viewHeight();
    bool moved = false;
    for (int i = entryAt(top); i < count() && m_tops[size_t(i)] < bottom; ++i) {
        if (itemAt(i) && m_heights[size_t(i)] >= 0)
            continue;
        const int estimated = heightOf(i);
        ensureBuilt(i);
        moved = moved || m_heights[size_t(i)] != estimated;
    }
    return moved;
}

void LazyCardColumn::scrollIntoView(int index, bool fromAbove)
{
    layOutTops();
    const int top = m_tops[size_t(index)];
    const int height = heightOf(index);
    const int viewTop = wantedTop();
    const int view = viewHeight();
    if (top < viewTop || top + height > viewTop + view) {
        m_atEnd = false;
        m_held = index;
        if (fromAbove && height <= view) {
            // Coming down the list: the card shows at the view's bottom, the last one with the margin.
            m_atEnd = index == count() - 1;
            m_heldOffset = height - view;
        } else {
            m_heldOffset = index == 0 ? kFromStart : 0;
        }
    }
    // The cards below a new one move by what it measured.
    place();
}

void LazyCardColumn::place()
{
    // A column the scroll area no longer shows (replaced, waiting to be deleted) builds nothing.
    if (m_scroll->widget() != this)
        return;
    if (m_placing) {
        schedulePlace();
        return;
    }
    m_placing = true;
    const int width = std::max(0, this->width() - 2 * m_margin);
    if (width != m_width) {
        m_width = width;
        std::fill(m_heights.begin(), m_heights.end(), -1);
        m_measuredSum = 0;
        m_measuredCount = 0;
    }
    // The cards in view first: their heights decide where the view's entries are.
    bool more = false;
    for (int round = 0; fillView(); ++round) {
        if (round == kFillRounds) {
            more = true;
            break;
        }
    }
    const int view = viewHeight();
    int top = wantedTop();
    // A few cards beyond the view each turn, so a short scroll finds them built.
    int ahead = 0;
    for (int i = entryAt(top - view / 2); i < count() && m_tops[size_t(i)] < top + view + view / 2; ++i) {
        if (itemAt(i))
            continue;
        if (ahead == kAheadPerPass) {
            more = true;
            break;
        }
        ensureBuilt(i);
        ++ahead;
    }
    layOutTops();
    top = wantedTop();
    const int keepTop = top - 2 * view;
    const int keepBottom = top + 3 * view;
    QWidget *focus = QApplication::focusWidget();
    QList<int> far;
    for (const auto &[i, card] : built()) {
        if (!card)
            continue;
        const int y = m_tops[size_t(i)];
        const int height = heightOf(i);
        const bool holdsFocus = focus && (card == focus || card->isAncestorOf(focus));
        if ((y + height < keepTop || y > keepBottom) && !holdsFocus)
            far.append(i);
        else if (card->geometry() != QRect(m_margin, y, width, height))
            card->setGeometry(m_margin, y, width, height);
    }
    for (int i : std::as_const(far))
        dropItem(i);
    const int total = m_tops.back();
    if (minimumHeight() != total) {
        setMinimumHeight(total);
        // The scroll bar learns the new range at once, so the view can stay where it was.
        resize(this->width(), std::max(total, view));
    }
    QScrollBar *bar = m_scroll->verticalScrollBar();
    if (bar->value() != top)
        bar->setValue(top);
    m_placing = false;
    if (more)
        schedulePlace();
}
