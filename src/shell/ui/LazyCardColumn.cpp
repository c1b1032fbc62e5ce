#include "shell/ui/LazyCardColumn.h"

#include "shell/UiMetrics.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace {
// Cards built ahead of the view in one pass; the rest follow on later turns, so a jump across
// the list never builds a whole screen and its margins at once.
constexpr int kAheadPerPass = 2;

bool takesFocus(const QWidget *widget)
{
    return widget->focusPolicy() != Qt::NoFocus;
}

// The card's widgets that take focus, in the window's focus chain from the card on. A widget whose
// focus goes to a proxy inside it moves with that proxy, so the proxy is left to it.
QList<QWidget *> focusablesOf(QWidget *card)
{
    QList<QWidget *> found;
    const auto add = [&](QWidget *widget) {
        if (!takesFocus(widget))
            return;
        for (QWidget *up = widget->parentWidget(); up && up != card->parentWidget(); up = up->parentWidget()) {
            if (up->focusProxy() && up->isAncestorOf(up->focusProxy()))
                return;
        }
        found.append(widget);
    };
    add(card);
    for (QWidget *w = card->nextInFocusChain(); w && w != card; w = w->nextInFocusChain()) {
        if (card->isAncestorOf(w))
            add(w);
    }
    return found;
}
} // namespace

LazyCardColumn::LazyCardColumn(QScrollArea *scroll, Factory factory, int count, QWidget *parent)
    : QWidget(parent), m_scroll(scroll), m_factory(std::move(factory)), m_entries(size_t(std::max(0, count)))
{
    setObjectName(QStringLiteral("lazyCardColumn"));
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    schedulePlace();
}

QWidget *LazyCardColumn::cardAt(int index) const
{
    if (index < 0 || size_t(index) >= m_entries.size())
        return nullptr;
    return m_entries[size_t(index)].card;
}

QList<QWidget *> LazyCardColumn::builtCards() const
{
    QList<QWidget *> cards;
    for (const Entry &entry : m_entries) {
        if (entry.card)
            cards.append(entry.card);
    }
    return cards;
}

void LazyCardColumn::insertAt(int index)
{
    index = std::clamp(index, 0, count());
    m_entries.insert(m_entries.begin() + index, Entry{});
    place();
}

void LazyCardColumn::removeAt(int index)
{
    if (index < 0 || index >= count())
        return;
    dropCard(m_entries[size_t(index)]);
    m_entries.erase(m_entries.begin() + index);
    place();
}

void LazyCardColumn::rebuildCard(int index)
{
    if (index < 0 || index >= count() || !m_entries[size_t(index)].card)
        return;
    // The pressed control may be in it: focus goes to the same control of the new card, not on
    // to the next entry's first one.
    const UiKit::FocusSpot spot = UiKit::focusSpotIn(m_entries[size_t(index)].card);
    dropCard(m_entries[size_t(index)]);
    place();
    UiKit::restoreFocus(spot, m_entries[size_t(index)].card);
}

void LazyCardColumn::remeasure(int index)
{
    if (index < 0 || index >= count())
        return;
    Entry &entry = m_entries[size_t(index)];
    if (entry.height >= 0) {
        m_measuredSum -= entry.height;
        --m_measuredCount;
        entry.height = -1;
    }
    place();
}

void LazyCardColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool LazyCardColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest && watched->parent() == this)
        scheduleRemeasure();
    return QWidget::eventFilter(watched, event);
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
    for (Entry &entry : m_entries) {
        if (entry.card && entry.height >= 0) {
            const int now = measure(entry.card);
            m_measuredSum += now - entry.height;
            entry.height = now;
        }
    }
    place();
}

void LazyCardColumn::schedulePlace()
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

int LazyCardColumn::heightOf(const Entry &entry) const
{
    if (entry.height >= 0)
        return entry.height;
    return m_measuredCount > 0 ? int(m_measuredSum / m_measuredCount) : UiMetrics::px(200);
}

int LazyCardColumn::measure(QWidget *card) const
{
    const int forWidth = card->heightForWidth(std::max(1, m_width));
    return std::max(forWidth >= 0 ? forWidth : card->sizeHint().height(), card->minimumSizeHint().height());
}

void LazyCardColumn::dropCard(Entry &entry)
{
    if (entry.height >= 0) {
        m_measuredSum -= entry.height;
        --m_measuredCount;
        entry.height = -1;
    }
    if (QWidget *card = entry.card) {
        entry.card = nullptr;
        card->removeEventFilter(this);
        card->hide();
        // It may hold the button whose press led here; it leaves the column at once, so a search
        // among the column's children finds only the cards that stay.
        card->setParent(nullptr);
        card->deleteLater();
    }
}

void LazyCardColumn::place()
{
    if (m_placing) {
        schedulePlace();
        return;
    }
    m_placing = true;
    const int width = std::max(0, this->width() - 2 * m_margin);
    if (width != m_width) {
        m_width = width;
        for (Entry &entry : m_entries)
            entry.height = -1;
        m_measuredSum = 0;
        m_measuredCount = 0;
    }
    const int viewHeight = std::max(1, m_scroll->viewport()->height());
    const int viewTop = m_scroll->verticalScrollBar()->value();
    const int viewBottom = viewTop + viewHeight;
    const int wantTop = viewTop - viewHeight / 2;
    const int wantBottom = viewBottom + viewHeight / 2;
    const int keepTop = viewTop - 2 * viewHeight;
    const int keepBottom = viewBottom + 2 * viewHeight;
    QWidget *focus = QApplication::focusWidget();
    int ahead = 0;
    bool more = false;
    int shiftAbove = 0; // what cards above the view grew by when measured
    int y = m_margin;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry &entry = m_entries[i];
        int height = heightOf(entry);
        const bool inView = y + height >= viewTop && y <= viewBottom;
        const bool wanted = y + height >= wantTop && y <= wantBottom;
        bool built = false;
        if (!entry.card && (inView || (wanted && ahead < kAheadPerPass))) {
            if (!inView)
                ++ahead;
            entry.card = m_factory(int(i));
            entry.card->setParent(this);
            chainFocus(i);
            entry.card->installEventFilter(this);
            built = true;
        } else if (!entry.card && wanted) {
            more = true;
        }
        if (entry.card && entry.height < 0) {
            const int measured = measure(entry.card);
            if (y + height <= viewTop)
                shiftAbove += measured - height;
            entry.height = measured;
            m_measuredSum += measured;
            ++m_measuredCount;
            height = measured;
        }
        if (entry.card) {
            const bool kept = y + height >= keepTop && y <= keepBottom;
            if (!kept && !(focus && entry.card->isAncestorOf(focus))) {
                dropCard(entry);
            } else {
                entry.card->setGeometry(m_margin, y, width, height);
                if (built)
                    entry.card->show();
            }
        }
        y += height + m_spacing;
    }
    const int total = (m_entries.empty() ? y : y - m_spacing) + m_margin;
    if (minimumHeight() != total) {
        setMinimumHeight(total);
        // The scroll bar learns the new range at once, so the view can stay where it was.
        resize(this->width(), std::max(total, viewHeight));
    }
    if (shiftAbove != 0 && viewTop > 0)
        m_scroll->verticalScrollBar()->setValue(viewTop + shiftAbove);
    m_placing = false;
    if (more)
        schedulePlace();
}

void LazyCardColumn::chainFocus(size_t index)
{
    // A widget given a parent joins the end of its window's focus chain; Tab goes through the cards
    // in list order only when each card's widgets follow those of the built card before it.
    const QList<QWidget *> own = focusablesOf(m_entries[index].card);
    if (own.isEmpty())
        return;
    QWidget *after = nullptr;
    for (size_t j = index; j-- > 0 && !after;) {
        if (m_entries[j].card) {
            const QList<QWidget *> before = focusablesOf(m_entries[j].card);
            if (!before.isEmpty())
                after = before.last();
        }
    }
    if (!after) {
        // The first built card: before the card that follows, after what precedes the column.
        QWidget *next = nullptr;
        for (size_t j = index + 1; j < m_entries.size() && !next; ++j) {
            if (m_entries[j].card) {
                const QList<QWidget *> following = focusablesOf(m_entries[j].card);
                if (!following.isEmpty())
                    next = following.first();
            }
        }
        if (!next)
            return; // the only card: the end of the chain is its place
        for (QWidget *w = next->previousInFocusChain(); w && w != next; w = w->previousInFocusChain()) {
            if (takesFocus(w) && !isAncestorOf(w)) {
                after = w;
                break;
            }
        }
        if (!after)
            return;
    }
    for (QWidget *widget : own) {
        QWidget::setTabOrder(after, widget);
        after = widget;
    }
}
