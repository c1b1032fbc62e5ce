#pragma once

#include "apply/ActionBlock.h"
#include "apply/ui/ActionHistoryCard.h"
#include "shell/ui/UiKit.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

class ElidedTextButton;
class HistorySearchHeader;
class LazyCardColumn;
class QScrollArea;
class QTimer;
class SlicedWork;

// The home's pane of the action history: newest first, a page of entries at a time, with a search
// over prompts and file paths. Only the cards in view are built; whether each entry is open is
// kept here, by its time, so a card built again opens as it was. Registered under
// GlobalKeys::actionHistoryPanel.
class ActionHistoryPanel : public QWidget
{
    Q_OBJECT
public:
    // What the cards' buttons reach outside the history.
    explicit ActionHistoryPanel(HistoryCardServices services, QWidget *parent = nullptr);

    int shownCount() const { return m_shownCount; }
    QString searchText() const { return m_searchText; }
    bool expandAll() const { return m_expandAll; }
    HistorySearchHeader *header() const { return m_header; }
    // The entries listed, in order: a card for each, built when it comes into view.
    QList<ActionBlock> listedEntries() const;
    qsizetype listedCount() const { return m_slots.size(); }
    // Listed entries that are open, built or not.
    qsizetype expandedCount() const;
    // The cards built now, in list order.
    QList<ActionHistoryCard *> cards() const;
    // How many cards were made since the panel was; each entry's card is made once while it stays
    // in view or near it.
    qint64 cardsMade() const { return m_cardsMade; }
    // How many entries those cards were made for.
    qsizetype entriesMade() const { return m_madeFor.size(); }
    // The "More" button when it is built (at the list's end), null otherwise.
    ElidedTextButton *moreButton() const;
    // The "More (%v)" text, "" when every match is listed.
    QString moreText() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // Nothing left to build, expand or search for: what the list shows is what it will show.
    bool isSettled() const;
    // The centred text shown when nothing is listed, "" otherwise.
    QString emptyText() const;

    // After a new entry: brings the list up to date, then opens the newest card that has
    // something to show. A closed panel only notes it and catches up when it is shown again.
    void refreshActionHistoryPanel();
    // Brings the list up to date with the history: a card whose entry changed is made again, a
    // new entry gets its place, and every other card stays as it is.
    void refresh();
    void setHistorySearch(const QString &text);
    void toggleExpandAll();
    void showMore();
    // Builds every card again (a new language or theme).
    void rebuild();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // An entry is known by its time; the few entries that share one are told apart by their
    // order among them.
    struct EntryKey
    {
        qint64 time = 0;
        int sameTimeBefore = 0;
        bool operator==(const EntryKey &) const = default;
        friend size_t qHash(const EntryKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.time, key.sameTimeBefore);
        }
    };
    struct Slot
    {
        ActionBlock entry;
        EntryKey key;
    };
    // The key of every entry of the history, by its index.
    static QList<EntryKey> entryKeys(const QList<ActionBlock> &history);

    void refreshNow(bool whole);
    // Lists these entries, of `matches` in all: in place when few changed, else in a new column.
    void showListing(QList<Slot> listed, qsizetype matches, bool whole);
    // False when the change is better made as a new column.
    bool changeInPlace(const QList<Slot> &listed, qsizetype hidden);
    void newColumn(QList<Slot> listed, qsizetype hidden);
    void showEmpty();
    void replaceBody(QWidget *body);
    QWidget *makeItem(int index);
    ActionHistoryCard *makeCard(const Slot &slot);
    QWidget *makeMore();
    ActionHistoryCard *builtCard(qsizetype slot) const;
    // The card of `slot` is made again from its entry.
    void remakeCard(qsizetype slot);
    void expandNewest();
    // Brings the built cards to the kept expansion a few at a time: each card that opens builds and
    // lays out its body in its own turn.
    void applyExpansion();
    void expandSome();
    // Notes where focus is when the card (or column) holding it goes, so that it comes back to
    // the same control of the remade card, else to the nearest card.
    void noteFocusLeaving(QWidget *going);
    // Once the listing is known: the card focus goes back to, put there when it is built.
    void aimFocusBack();
    void giveFocusBack(qsizetype slot);

    int m_shownCount;
    QString m_searchText;
    bool m_expandAll = false;
    bool m_firstFrame = true;
    bool m_refreshWhenShown = false;
    quint64 m_search = 0; // which search a result from the pool belongs to
    bool m_searching = false;
    QHash<EntryKey, bool> m_entryExpansion; // the listed entries, open or not
    HistorySearchHeader *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPointer<LazyCardColumn> m_column; // null while the empty text shows
    QList<Slot> m_slots;
    qsizetype m_hidden = 0; // matches beyond the listed ones
    QPointer<ElidedTextButton> m_more;
    SlicedWork *m_work = nullptr;
    const HistoryCardServices m_services;
    bool m_expanding = false;
    QTimer *m_expandTurn = nullptr;
    qint64 m_cardsMade = 0;
    QSet<EntryKey> m_madeFor;
    struct FocusBack
    {
        std::optional<EntryKey> entry; // the card focus was in; none: the "More" button
        UiKit::FocusSpot spot;
        qsizetype slot = 0;    // where that card was listed
        qsizetype target = -1; // the slot it goes back to
        bool sameEntry = false;
    };
    std::optional<FocusBack> m_focusBack;
};
