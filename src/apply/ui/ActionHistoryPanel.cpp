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
#include "shell/ui/LiveAppearance.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// The cards in view come at once; the rest of the page follows a few at a time.
constexpr qsizetype kCardsAtOnce = 3;
// What opening or closing cards may take of a turn, before that turn's layout pass.
constexpr qint64 kExpandTurnNs = 2'000'000;
// The list's column of cards. A card that opens lays out the list at once, before the scroll
// area has made the list higher: a plain column would squeeze every card by a pixel for that
// moment and lay each out twice. This one lets the cards reach below the list until it grows.
class CardColumn : public QVBoxLayout
{
public:
    using QVBoxLayout::QVBoxLayout;
    void setGeometry(const QRect &rect) override
    {
        QRect room = rect;
        if (hasHeightForWidth())
            room.setHeight(qMax(rect.height(), heightForWidth(rect.width())));
        QVBoxLayout::setGeometry(room);
    }
};
} // namespace

ActionHistoryPanel::ActionHistoryPanel(HistoryCardServices services, QWidget *parent)
    : QWidget(parent), m_shownCount(ActionHistoryListing::pageSize), m_services(std::move(services))
{
    setObjectName(QStringLiteral("actionHistoryPanel"));
    GlobalKeys::set(GlobalKeys::actionHistoryPanel, this);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#actionHistoryPanel { background: %1; }")
                      .arg(Theme::css(Theme::current().surfaceContainer)));
    m_header = new HistorySearchHeader(
        m_expandAll, [this] { toggleExpandAll(); }, [this](const QString &text) { setHistorySearch(text); });
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("historyList"));
    m_scroll->setFocusPolicy(Qt::NoFocus); // its cards' controls are the stops
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lists come and go inside one holder, so a new list is styled once, where it stays, and an
    // old one is not styled again on its way out.
    auto *holder = new QWidget;
    m_lists = new QVBoxLayout(holder);
    m_lists->setContentsMargins(0, 0, 0, 0);
    m_lists->setSpacing(0);
    m_scroll->setWidget(holder);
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
        setStyleSheet(QStringLiteral("QWidget#actionHistoryPanel { background: %1; }")
                          .arg(Theme::css(Theme::current().surfaceContainer)));
        rebuild();
    });
    // Cards of the very first build start closed, whatever expand-all says.
    QTimer::singleShot(0, this, [this] { m_firstFrame = false; });
}

const CodeBlockInfo *ActionHistoryPanel::entryKey(const ActionBlock &entry)
{
    return entry.codeBlockInfos.isEmpty() ? nullptr : entry.codeBlockInfos.first().get();
}

ActionHistoryPanel::Expansion *ActionHistoryPanel::expansionOf(const ActionBlock &entry)
{
    auto it = m_entryExpansion.find(entryKey(entry));
    return it == m_entryExpansion.end() ? nullptr : &it.value();
}

QList<ActionHistoryCard *> ActionHistoryPanel::cards() const
{
    QList<ActionHistoryCard *> out;
    for (const Slot &slot : m_slots) {
        if (slot.card)
            out.append(slot.card);
    }
    return out;
}

ElidedTextButton *ActionHistoryPanel::moreButton() const
{
    return m_more && !m_more->isHidden() ? m_more.data() : nullptr;
}

bool ActionHistoryPanel::isSettled() const
{
    return m_work->isIdle() && !m_searching && !m_refreshWhenShown && !m_expanding;
}

QString ActionHistoryPanel::emptyText() const
{
    QLabel *label = m_list ? m_list->findChild<QLabel *>(QStringLiteral("emptyHistory")) : nullptr;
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
    if (m_searchText.isEmpty() || !ActionHistoryListing::searchIsLong(history)) {
        const QList<qsizetype> matches = ActionHistoryListing::matchingEntries(history, m_searchText);
        QList<ActionBlock> listed;
        for (qsizetype i = 0; i < qMin<qsizetype>(m_shownCount, matches.size()); ++i)
            listed.append(history[matches[i]]);
        showListing(listed, matches.size(), whole);
        return;
    }
    // Prompts can hold whole files: a search through them runs on the pool, over the texts as
    // they are now. What it finds is listed when it comes, unless a later search or change has
    // started another.
    const QList<ActionHistoryListing::SearchItem> items = ActionHistoryListing::searchItems(history);
    m_searching = true;
    QtConcurrent::run([items, needle = m_searchText] {
        return ActionHistoryListing::matchingItems(items, needle);
    }).then(this, [this, search, history, whole](const QList<qsizetype> &matches) {
        if (search != m_search)
            return;
        m_searching = false;
        QList<ActionBlock> listed;
        for (qsizetype i = 0; i < qMin<qsizetype>(m_shownCount, matches.size()); ++i)
            listed.append(history[matches[i]]);
        showListing(listed, matches.size(), whole);
    });
}

void ActionHistoryPanel::showListing(const QList<ActionBlock> &listed, qsizetype matches, bool whole)
{
    // Keep the expansion of listed entries only; new ones start closed (or open, after the first
    // frame, while expand-all is on).
    QSet<const CodeBlockInfo *> keep;
    for (const ActionBlock &entry : listed) {
        const CodeBlockInfo *key = entryKey(entry);
        keep.insert(key);
        auto it = m_entryExpansion.find(key);
        if (it != m_entryExpansion.end() && it->owner.lock().get() != key)
            it = m_entryExpansion.end(); // an earlier entry's address, now reused
        if (it == m_entryExpansion.end())
            m_entryExpansion.insert(key, {entry.codeBlockInfos.first(), !m_firstFrame && m_expandAll});
    }
    m_entryExpansion.removeIf([&keep](const auto &item) { return !keep.contains(item.key()); });

    const int scrolled = m_scroll->verticalScrollBar()->value();
    if (whole || !m_list || m_listIsEmpty || listed.isEmpty()) {
        if (m_list)
            retire(m_list);
        m_slots.clear();
        newList(listed.isEmpty());
    }
    auto *column = static_cast<QVBoxLayout *>(m_list->layout());

    // The cards that stay, by entry; the rest go.
    QHash<const CodeBlockInfo *, ActionHistoryCard *> kept;
    for (const Slot &slot : std::as_const(m_slots)) {
        if (slot.card)
            kept.insert(entryKey(slot.entry), slot.card);
    }
    QList<Slot> wanted;
    wanted.reserve(listed.size());
    QList<ActionHistoryCard *> staying;
    for (const ActionBlock &entry : listed) {
        ActionHistoryCard *card = kept.take(entryKey(entry));
        if (card && !card->showsStateOf(entry)) {
            retireCard(card);
            card = nullptr;
        }
        if (card)
            staying.append(card);
        wanted.append({entry, card});
    }
    for (ActionHistoryCard *card : std::as_const(kept))
        retireCard(card);
    // The staying cards keep their order in the column, at its start; each missing one is put in
    // its place as it is made.
    bool inOrder = true;
    for (qsizetype i = 0; i < staying.size() && inOrder; ++i)
        inOrder = column->indexOf(staying[i]) == i;
    if (!inOrder) {
        for (ActionHistoryCard *card : std::as_const(staying))
            column->removeWidget(card);
        for (qsizetype i = 0; i < staying.size(); ++i)
            column->insertWidget(int(i), staying[i]);
    }
    m_slots = std::move(wanted);
    m_nextSlot = 0;

    if (m_more) {
        const qsizetype hidden = matches - listed.size();
        if (hidden > 0) {
            m_more->setText(
                translateWith(QStringLiteral("More (%v)"), {{QStringLiteral("%v"), QString::number(hidden)}}));
            m_more->setAccessibleName(m_more->text());
        }
        m_more->setVisible(hidden > 0);
    }
    const quint64 build = ++m_build;
    // The cards in view come at once; the rest of the page follows a few at a time, each one
    // styled and laid out as it comes.
    for (qsizetype i = 0; i < kCardsAtOnce; ++i) {
        if (!addCard(build))
            break;
    }
    if (m_nextSlot < m_slots.size())
        m_work->add(m_list, [this, build] { return addCard(build); });
    m_wantedScroll = scrolled;
    m_scroll->verticalScrollBar()->setValue(scrolled);
    m_header->setExpandAll(m_expandAll);
    aimFocusBack();
    applyExpansion();
}

void ActionHistoryPanel::noteFocusLeaving(QWidget *going)
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !going->isAncestorOf(focused))
        return;
    FocusBack back;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        ActionHistoryCard *card = m_slots[i].card;
        if (card && card->isAncestorOf(focused)) {
            back.entry = entryKey(m_slots[i].entry);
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
        if (entryKey(m_slots[i].entry) == back.entry) {
            back.target = i;
            back.sameEntry = true;
        }
    }
    if (back.target < 0 && back.slot >= m_slots.size() && moreButton()) {
        moreButton()->setFocus(Qt::OtherFocusReason);
        m_focusBack.reset();
        return;
    }
    if (back.target < 0)
        back.target = qMin(back.slot, m_slots.size() - 1);
    if (back.target < 0) {
        // Nothing listed: the search above the list.
        m_focusBack.reset();
        UiKit::restoreFocus({INT_MAX, QString()}, m_header);
        return;
    }
    if (m_slots[back.target].card)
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
    ActionHistoryCard *card = m_slots[slot].card;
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

void ActionHistoryPanel::newList(bool empty)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("historyCards"));
    // The list keeps the panel's width, however narrow: nothing here scrolls sideways, so the
    // cards wrap and elide in it rather than reach out of sight.
    QSizePolicy policy = list->sizePolicy();
    policy.setHorizontalPolicy(QSizePolicy::Ignored);
    list->setSizePolicy(policy);
    list->installEventFilter(this);
    auto *column = new CardColumn(list);
    column->setContentsMargins(UiMetrics::px(8), UiMetrics::px(4), UiMetrics::px(8), UiMetrics::px(8));
    column->setSpacing(UiMetrics::px(8));
    m_more = nullptr;
    if (empty) {
        UiKit::TextOptions centred;
        centred.alignment = Qt::AlignCenter;
        centred.wrapAnywhere = true; // a word too long for a narrow panel wraps rather than being cut
        QLabel *label =
            UiKit::themedText(m_searchText.isEmpty() ? translate(QStringLiteral("No action history available"))
                                                     : translate(QStringLiteral("No results found")),
                              centred, list);
        label->setObjectName(QStringLiteral("emptyHistory"));
        column->addStretch(1);
        column->addWidget(label);
        column->addStretch(1);
    } else {
        m_more = new ElidedTextButton(QString(), 1, list);
        m_more->setObjectName(QStringLiteral("moreHistory"));
        m_more->setVisible(false);
        connect(m_more, &QAbstractButton::clicked, this, &ActionHistoryPanel::showMore);
        column->addWidget(m_more, 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_lists->addWidget(list, 1);
    list->show();
    m_list = list;
    m_listIsEmpty = empty;
}

ActionHistoryCard *ActionHistoryPanel::makeCard(const ActionBlock &entry)
{
    QPointer<ActionHistoryPanel> self(this);
    const HistoryActions::Refresh refresh = [self] {
        if (self)
            self->refresh();
    };
    const CodeBlockInfo *key = entryKey(entry);
    return new ActionHistoryCard(
        entry, m_entryExpansion.value(key).expanded,
        [self, key](bool expanded) {
            if (!self)
                return;
            auto it = self->m_entryExpansion.find(key);
            if (it != self->m_entryExpansion.end())
                it->expanded = expanded;
        },
        this, m_services, refresh, *m_work, m_list);
}

bool ActionHistoryPanel::addCard(quint64 build)
{
    if (build != m_build || !m_list)
        return false;
    while (m_nextSlot < m_slots.size() && m_slots[m_nextSlot].card)
        ++m_nextSlot;
    if (m_nextSlot >= m_slots.size())
        return false;
    auto *column = static_cast<QVBoxLayout *>(m_list->layout());
    Slot &slot = m_slots[m_nextSlot];
    slot.card = makeCard(slot.entry);
    column->insertWidget(int(m_nextSlot), slot.card);
    slot.card->show();
    giveFocusBack(m_nextSlot);
    if (++m_nextSlot < m_slots.size())
        return true;
    // The place the reader was at, once the page is long enough again.
    m_scroll->verticalScrollBar()->setValue(m_wantedScroll);
    return false;
}

void ActionHistoryPanel::applyExpansion()
{
    if (!m_list || m_expandTurn->isActive())
        return;
    m_expanding = true;
    m_expandTurn->start();
}

void ActionHistoryPanel::expandSome()
{
    // A few cards a turn: each turn's layout pass then lays out only the cards that opened or
    // closed in it, so "Expand all" on hundreds of cards keeps the window answering.
    QElapsedTimer turn;
    turn.start();
    for (const Slot &slot : std::as_const(m_slots)) {
        if (!slot.card)
            continue;
        const bool expanded = m_entryExpansion.value(entryKey(slot.entry)).expanded;
        if (slot.card->isExpanded() == expanded)
            continue;
        if (turn.nsecsElapsed() > kExpandTurnNs) {
            m_expandTurn->start();
            return;
        }
        slot.card->setExpanded(expanded);
    }
    m_expanding = false;
}

void ActionHistoryPanel::retireCard(ActionHistoryCard *card)
{
    auto *column = static_cast<QVBoxLayout *>(m_list->layout());
    column->removeWidget(card);
    card->move(-card->width() - UiMetrics::px(100), 0);
    noteFocusLeaving(card);
    card->retire();
    m_work->add(card, [card] {
        if (!card->takeApartSome())
            delete card;
        return true; // the card's pointer ends the task once it is gone
    });
}

void ActionHistoryPanel::retire(QWidget *list)
{
    // Out of sight rather than hidden: hiding walks every widget of the list at once, which for a
    // card of thousands of rows is a long stop. Focus leaves it.
    m_lists->removeWidget(list);
    list->move(-list->width() - UiMetrics::px(100), 0);
    noteFocusLeaving(list);
    for (ActionHistoryCard *card : list->findChildren<ActionHistoryCard *>(Qt::FindDirectChildrenOnly))
        card->retire();
    m_work->add(list, [list] {
        const QList<ActionHistoryCard *> cards = list->findChildren<ActionHistoryCard *>(Qt::FindDirectChildrenOnly);
        if (cards.isEmpty()) {
            delete list;
            return false;
        }
        if (!cards.last()->takeApartSome())
            delete cards.last();
        return true;
    });
}

bool ActionHistoryPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Resize) {
        QLayout *column = m_list->layout();
        const int side = ActionHistoryCard::sideMargin(m_list->width());
        const QMargins m = column->contentsMargins();
        if (m.left() != side)
            column->setContentsMargins(side, m.top(), side, m.bottom());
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
    for (Expansion &expansion : m_entryExpansion)
        expansion.expanded = m_expandAll;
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
        // Only a listed entry has its expansion; a search or the count may hide it.
        if (Expansion *expansion = expansionOf(history[i])) {
            expansion->expanded = true;
            for (const Slot &slot : std::as_const(m_slots)) {
                if (slot.card && entryKey(slot.entry) == entryKey(history[i]))
                    slot.card->setExpanded(true);
            }
        }
        return;
    }
}
