#include "apply/ui/ActionHistoryPanel.h"

#include "apply/ActionHistory.h"
#include "apply/ui/ActionHistoryCard.h"
#include "apply/ui/ActionHistoryListing.h"
#include "apply/ui/ElidedTextButton.h"
#include "apply/ui/HistorySearchHeader.h"
#include "apply/ui/SlicedWork.h"
#include "shell/Translate.h"
#include "shell/UiMetrics.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/LazyCardColumn.h"
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// What opening or closing cards may take of a turn, before that turn's layout pass.
constexpr qint64 kExpandTurnNs = 2'000'000;
// Up to this many entries in or out are placed in the column one by one ("More", an answer, an
// undo); beyond, a new column costs only its cards in view.
constexpr qsizetype kInPlaceChanges = 64;

QString panelStyle()
{
    return QStringLiteral("QWidget#actionHistoryPanel { background: %1; }")
        .arg(Theme::css(Theme::current().surfaceContainer));
}
} // namespace

ActionHistoryPanel::ActionHistoryPanel(HistoryCardServices services, QWidget *parent)
    : QWidget(parent), m_shownCount(ActionHistoryListing::pageSize), m_services(std::move(services))
{
    setObjectName(QStringLiteral("actionHistoryPanel"));
    GlobalKeys::set(GlobalKeys::actionHistoryPanel, this);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(panelStyle());
    m_header = new HistorySearchHeader(
        m_expandAll, [this] { toggleExpandAll(); }, [this](const QString &text) { setHistorySearch(text); });
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("historyList"));
    m_scroll->setFocusPolicy(Qt::NoFocus); // its cards' controls are the stops
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_work = new SlicedWork(this);
    // A timer, not a posted call: the layout pass of a turn runs before the next cards open.
    m_expandTurn = new QTimer(this);
    m_expandTurn->setSingleShot(true);
    m_expandTurn->setInterval(0);
    connect(m_expandTurn, &QTimer::timeout, this, &ActionHistoryPanel::expandSome);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_scroll, 1);
    rebuild();
    // Cards are built again in the new language or theme; their expansion is kept.
    LiveAppearance::onLanguageChange(this, [this] { rebuild(); });
    LiveAppearance::onAppearanceChange(this, [this] {
        setStyleSheet(panelStyle());
        rebuild();
    });
    // Cards of the very first build start closed, whatever expand-all says.
    QTimer::singleShot(0, this, [this] { m_firstFrame = false; });
}

QList<ActionHistoryPanel::EntryKey> ActionHistoryPanel::entryKeys(const QList<ActionBlock> &history)
{
    QList<EntryKey> keys;
    keys.reserve(history.size());
    QHash<qint64, int> seen;
    for (const ActionBlock &entry : history) {
        const qint64 time = entry.time.usecsSinceEpoch();
        keys.append({time, seen[time]++});
    }
    return keys;
}

QList<ActionBlock> ActionHistoryPanel::listedEntries() const
{
    QList<ActionBlock> entries;
    entries.reserve(m_slots.size());
    for (const Slot &slot : m_slots)
        entries.append(slot.entry);
    return entries;
}

qsizetype ActionHistoryPanel::expandedCount() const
{
    qsizetype open = 0;
    for (const Slot &slot : m_slots)
        open += m_entryExpansion.value(slot.key) ? 1 : 0;
    return open;
}

ActionHistoryCard *ActionHistoryPanel::builtCard(qsizetype slot) const
{
    return m_column && slot < m_slots.size() ? qobject_cast<ActionHistoryCard *>(m_column->cardAt(int(slot))) : nullptr;
}

QList<ActionHistoryCard *> ActionHistoryPanel::cards() const
{
    QList<ActionHistoryCard *> out;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        if (ActionHistoryCard *card = builtCard(i))
            out.append(card);
    }
    return out;
}

ElidedTextButton *ActionHistoryPanel::moreButton() const
{
    // A dropped button lingers until it is deleted.
    return m_hidden > 0 && m_more && m_column && m_column->isAncestorOf(m_more) ? m_more.data() : nullptr;
}

QString ActionHistoryPanel::moreText() const
{
    if (m_hidden <= 0)
        return QString();
    return translateWith(QStringLiteral("More (%v)"), {{QStringLiteral("%v"), QString::number(m_hidden)}});
}

bool ActionHistoryPanel::isSettled() const
{
    return m_work->isIdle() && !m_searching && !m_refreshWhenShown && !m_expanding;
}

QString ActionHistoryPanel::emptyText() const
{
    QWidget *body = m_scroll->widget();
    QLabel *label = body ? body->findChild<QLabel *>(QStringLiteral("emptyHistory")) : nullptr;
    return label ? label->text() : QString();
}

void ActionHistoryPanel::rebuild()
{
    refreshNow(true);
}

void ActionHistoryPanel::refresh()
{
    refreshNow(false);
}

void ActionHistoryPanel::refreshNow(bool whole)
{
    const quint64 search = ++m_search;
    m_searching = false;
    const QList<ActionBlock> history = ActionHistory::actionBlocksHistory(); // shared, not copied
    const auto listing = [this, history](const QList<qsizetype> &matches) {
        const QList<EntryKey> keys = entryKeys(history);
        QList<Slot> listed;
        const qsizetype count = qMin<qsizetype>(m_shownCount, matches.size());
        listed.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            listed.append({history[matches[i]], keys[matches[i]]});
        return listed;
    };
    if (m_searchText.isEmpty() || !ActionHistoryListing::searchIsLong(history)) {
        const QList<qsizetype> matches = ActionHistoryListing::matchingEntries(history, m_searchText);
        showListing(listing(matches), matches.size(), whole);
        return;
    }
    // Prompts can hold whole files: a search through them runs on the pool, over the texts as
    // they are now. What it finds is listed when it comes, unless a later search or change has
    // started another.
    const QList<ActionHistoryListing::SearchItem> items = ActionHistoryListing::searchItems(history);
    m_searching = true;
    QtConcurrent::run([items, needle = m_searchText] {
        return ActionHistoryListing::matchingItems(items, needle);
    }).then(this, [this, search, listing, whole](const QList<qsizetype> &matches) {
        if (search != m_search)
            return;
        m_searching = false;
        showListing(listing(matches), matches.size(), whole);
    });
}

void ActionHistoryPanel::showListing(QList<Slot> listed, qsizetype matches, bool whole)
{
    // Keep the expansion of listed entries only; new ones start closed (or open, after the first
    // frame, while expand-all is on).
    QHash<EntryKey, bool> expansion;
    expansion.reserve(listed.size());
    for (const Slot &slot : std::as_const(listed))
        expansion.insert(slot.key, m_entryExpansion.value(slot.key, !m_firstFrame && m_expandAll));
    m_entryExpansion = std::move(expansion);

    const qsizetype hidden = matches - listed.size();
    if (listed.isEmpty()) {
        if (QWidget *old = m_scroll->widget())
            noteFocusLeaving(old);
        m_slots.clear();
        m_hidden = 0;
        showEmpty();
    } else if (whole || !m_column || !changeInPlace(listed, hidden)) {
        newColumn(std::move(listed), hidden);
    }
    m_header->setExpandAll(m_expandAll);
    aimFocusBack();
    applyExpansion();
}

bool ActionHistoryPanel::changeInPlace(const QList<Slot> &listed, qsizetype hidden)
{
    QSet<EntryKey> wanted;
    for (const Slot &slot : listed)
        wanted.insert(slot.key);
    QSet<EntryKey> had;
    QList<qsizetype> gone;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        had.insert(m_slots[i].key);
        if (!wanted.contains(m_slots[i].key))
            gone.append(i);
    }
    qsizetype added = 0;
    for (const Slot &slot : listed)
        added += had.contains(slot.key) ? 0 : 1;
    if (gone.size() + added > kInPlaceChanges)
        return false;
    // The entries that stay must keep their order.
    qsizetype j = 0;
    for (const Slot &slot : listed) {
        if (!had.contains(slot.key))
            continue;
        while (j < m_slots.size() && !wanted.contains(m_slots[j].key))
            ++j;
        if (j >= m_slots.size() || !(m_slots[j].key == slot.key))
            return false;
        ++j;
    }

    // "More" is the column's last item while there is more to list. Entries it adds go after it
    // is taken away: each then joins below the last, and only those that come into view are built.
    bool hasMore = m_hidden > 0;
    const bool growsAtEnd = !had.contains(listed.last().key);
    m_hidden = hidden;
    if (hasMore && (growsAtEnd || hidden <= 0)) {
        // A view held at the list's end would follow it past every new card: it stays on what it
        // shows, and the new cards come in below, built as they scroll in.
        QScrollBar *bar = m_scroll->verticalScrollBar();
        if (bar->maximum() > 0 && bar->value() >= bar->maximum())
            bar->setValue(bar->maximum() - 1);
        if (m_more)
            noteFocusLeaving(m_more->parentWidget());
        m_column->removeAt(int(m_slots.size()));
        hasMore = false;
    }
    for (auto it = gone.crbegin(); it != gone.crend(); ++it) {
        if (ActionHistoryCard *card = builtCard(*it))
            noteFocusLeaving(card);
        m_slots.removeAt(*it);
        m_column->removeAt(int(*it));
    }
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (i < m_slots.size() && m_slots[i].key == listed[i].key) {
            m_slots[i].entry = listed[i].entry;
            ActionHistoryCard *card = builtCard(i);
            if (card && !card->showsStateOf(listed[i].entry)) {
                // A card of thousands of rows is not made again for a change of their states.
                noteFocusLeaving(card);
                if (!card->showInPlace(listed[i].entry))
                    remakeCard(i);
            }
            continue;
        }
        m_slots.insert(i, listed[i]);
        m_column->insertAt(int(i));
    }
    if (hidden > 0 && !hasMore) {
        m_column->insertAt(int(m_slots.size()));
    } else if (hidden > 0 && m_more) {
        m_more->setText(moreText());
        m_more->setAccessibleName(m_more->text());
        m_column->remeasure(int(m_slots.size()));
    }
    return true;
}

void ActionHistoryPanel::remakeCard(qsizetype slot)
{
    ActionHistoryCard *card = builtCard(slot);
    if (!card)
        return;
    noteFocusLeaving(card);
    m_column->rebuildCard(int(slot));
}

void ActionHistoryPanel::newColumn(QList<Slot> listed, qsizetype hidden)
{
    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (QWidget *old = m_scroll->widget())
        noteFocusLeaving(old);
    m_slots = std::move(listed);
    m_hidden = hidden;
    auto *column = new LazyCardColumn(
        m_scroll, [this](int index) { return makeItem(index); }, int(m_slots.size() + (m_hidden > 0 ? 1 : 0)));
    column->setObjectName(QStringLiteral("historyCards"));
    column->setSpacing(UiMetrics::px(8));
    column->installEventFilter(this);
    column->takeScrollKeysFrom(this);
    replaceBody(column);
    m_column = column;
    // Where the reader was, once the new column has placed its first cards.
    QTimer::singleShot(0, column, [this, scrolled] { m_scroll->verticalScrollBar()->setValue(scrolled); });
}

void ActionHistoryPanel::showEmpty()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(UiMetrics::px(8), UiMetrics::px(4), UiMetrics::px(8), UiMetrics::px(8));
    UiKit::TextOptions centred;
    centred.alignment = Qt::AlignCenter;
    centred.wrapAnywhere = true; // a word too long for a narrow panel wraps rather than being cut
    QLabel *label = UiKit::themedText(m_searchText.isEmpty() ? translate(QStringLiteral("No action history available"))
                                                             : translate(QStringLiteral("No results found")),
                                      centred, body);
    label->setObjectName(QStringLiteral("emptyHistory"));
    column->addStretch(1);
    column->addWidget(label);
    column->addStretch(1);
    replaceBody(body);
    m_column = nullptr;
}

void ActionHistoryPanel::replaceBody(QWidget *body)
{
    // The old body may hold the button whose press led here: it goes once that press is handled.
    if (QWidget *old = m_scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    // The list keeps the panel's width, however narrow: nothing here scrolls sideways, so the
    // cards wrap and elide in it rather than reach out of sight.
    QSizePolicy policy = body->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    body->setSizePolicy(policy);
    m_scroll->setWidget(body);
}

QWidget *ActionHistoryPanel::makeItem(int index)
{
    if (index >= m_slots.size())
        return makeMore();
    ActionHistoryCard *card = makeCard(m_slots[index]);
    if (m_focusBack && m_focusBack->target == index) {
        // Once the column has put the card in its place.
        QTimer::singleShot(0, card, [this, index] { giveFocusBack(index); });
    }
    return card;
}

ActionHistoryCard *ActionHistoryPanel::makeCard(const Slot &slot)
{
    ++m_cardsMade;
    m_madeFor.insert(slot.key);
    QPointer<ActionHistoryPanel> self(this);
    const HistoryActions::Refresh refresh = [self] {
        if (self)
            self->refresh();
    };
    const EntryKey key = slot.key;
    return new ActionHistoryCard(
        slot.entry, m_entryExpansion.value(key),
        [self, key](bool expanded) {
            if (!self)
                return;
            auto it = self->m_entryExpansion.find(key);
            if (it != self->m_entryExpansion.end())
                *it = expanded;
        },
        this, m_services, refresh, *m_work);
}

QWidget *ActionHistoryPanel::makeMore()
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto *more = new ElidedTextButton(moreText(), 1, holder);
    more->setObjectName(QStringLiteral("moreHistory"));
    more->setAccessibleName(more->text());
    connect(more, &QAbstractButton::clicked, this, &ActionHistoryPanel::showMore);
    row->addWidget(more, 0, Qt::AlignHCenter);
    m_more = more;
    if (m_focusBack && !m_focusBack->entry && m_focusBack->target < 0) {
        QTimer::singleShot(0, more, [more] { more->setFocus(Qt::OtherFocusReason); });
        m_focusBack.reset();
    }
    return holder;
}

void ActionHistoryPanel::noteFocusLeaving(QWidget *going)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !going->isAncestorOf(focused))
        return;
    FocusBack back;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        ActionHistoryCard *card = builtCard(i);
        if (card && card->isAncestorOf(focused)) {
            back.entry = m_slots[i].key;
            back.spot = UiKit::focusSpotIn(card);
            back.slot = i;
            break;
        }
    }
    if (!back.entry)
        back.slot = m_slots.size(); // "More", after the cards
    m_focusBack = back;
    // Kept in the panel, not thrown to the window's first control, until the new card is made.
    m_scroll->setFocus(Qt::OtherFocusReason);
}

void ActionHistoryPanel::aimFocusBack()
{
    if (!m_focusBack)
        return;
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != m_scroll) {
        m_focusBack.reset(); // the user went on elsewhere
        return;
    }
    FocusBack &back = *m_focusBack;
    back.sameEntry = false;
    back.target = -1;
    for (qsizetype i = 0; back.entry && i < m_slots.size(); ++i) {
        if (m_slots[i].key == *back.entry) {
            back.target = i;
            back.sameEntry = true;
        }
    }
    if (back.target < 0 && back.slot >= m_slots.size() && m_hidden > 0) {
        if (m_more) {
            m_more->setFocus(Qt::OtherFocusReason);
            m_focusBack.reset();
        }
        return; // else the "More" button takes it when it is built
    }
    if (back.target < 0)
        back.target = qMin(back.slot, m_slots.size() - 1);
    if (back.target < 0) {
        // Nothing listed: the search above the list.
        m_focusBack.reset();
        UiKit::restoreFocus({INT_MAX, QString()}, m_header);
        return;
    }
    if (builtCard(back.target))
        giveFocusBack(back.target);
}

void ActionHistoryPanel::giveFocusBack(qsizetype slot)
{
    if (!m_focusBack || m_focusBack->target != slot)
        return;
    const FocusBack back = *std::exchange(m_focusBack, std::nullopt);
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != m_scroll)
        return;
    ActionHistoryCard *card = builtCard(slot);
    if (!card)
        return;
    if (back.sameEntry) {
        UiKit::restoreFocus(back.spot, card);
        return;
    }
    // Another entry's card: its header, never the same action on a different entry.
    if (auto *header = card->findChild<QAbstractButton *>(QStringLiteral("entryTime")))
        header->setFocus(Qt::OtherFocusReason);
    else
        UiKit::restoreFocus({0, QString()}, card);
}

void ActionHistoryPanel::applyExpansion()
{
    if (!m_column || m_expandTurn->isActive())
        return;
    m_expanding = true;
    m_expandTurn->start();
}

void ActionHistoryPanel::expandSome()
{
    // A few cards a turn: each turn's layout pass then lays out only the cards that opened or
    // closed in it. Only cards in view (or holding focus) open or close where they are; the other
    // built ones are let go and come back from the kept state when they scroll in, so no turn
    // measures a screen of cards that nobody sees.
    QElapsedTimer turn;
    turn.start();
    const int viewHeight = m_scroll->viewport()->height();
    const int top = m_scroll->verticalScrollBar()->value() - viewHeight / 2;
    const int bottom = top + 2 * viewHeight;
    QWidget *focused = QApplication::focusWidget();
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        ActionHistoryCard *card = builtCard(i);
        if (!card)
            continue;
        const bool expanded = m_entryExpansion.value(m_slots[i].key);
        if (card->isExpanded() == expanded)
            continue;
        if (turn.nsecsElapsed() > kExpandTurnNs) {
            m_expandTurn->start();
            return;
        }
        const bool near = card->geometry().bottom() >= top && card->geometry().top() <= bottom;
        if (near || (focused && card->isAncestorOf(focused)))
            card->setExpanded(expanded);
        else
            m_column->rebuildCard(int(i));
    }
    m_expanding = false;
}

bool ActionHistoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_column && event->type() == QEvent::Resize) {
        // The side margin gives way in a narrow panel before a card's button is cut.
        m_column->setMargins(ActionHistoryCard::sideMargin(m_column->width()));
    }
    return QWidget::eventFilter(watched, event);
}

void ActionHistoryPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!std::exchange(m_refreshWhenShown, false))
        return;
    refresh();
    QTimer::singleShot(0, this, &ActionHistoryPanel::expandNewest);
}

void ActionHistoryPanel::setHistorySearch(const QString &text)
{
    m_searchText = text;
    m_shownCount = ActionHistoryListing::pageSize;
    refresh();
}

void ActionHistoryPanel::showMore()
{
    m_shownCount += ActionHistoryListing::pageSize;
    refresh();
}

void ActionHistoryPanel::toggleExpandAll()
{
    m_expandAll = !m_expandAll;
    for (bool &expanded : m_entryExpansion)
        expanded = m_expandAll;
    m_header->setExpandAll(m_expandAll);
    applyExpansion();
}

void ActionHistoryPanel::refreshActionHistoryPanel()
{
    // A closed panel does no work for each answer: it catches up once, when it opens.
    if (!isVisible()) {
        m_refreshWhenShown = true;
        return;
    }
    refresh();
    QTimer::singleShot(0, this, &ActionHistoryPanel::expandNewest);
}

void ActionHistoryPanel::expandNewest()
{
    const QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        if (!ActionHistoryListing::hasDisplayableChange(history[i]))
            continue;
        const EntryKey key = entryKeys(history)[i];
        // Only a listed entry has its expansion; a search or the count may hide it.
        auto it = m_entryExpansion.find(key);
        if (it == m_entryExpansion.end())
            return;
        *it = true;
        for (qsizetype s = 0; s < m_slots.size(); ++s) {
            if (m_slots[s].key == key) {
                if (ActionHistoryCard *card = builtCard(s))
                    card->setExpanded(true);
            }
        }
        return;
    }
}
