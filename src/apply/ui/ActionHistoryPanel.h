#pragma once

#include "apply/ActionBlock.h"
#include "apply/CodeBlockInfo.h"
#include "apply/ui/ActionHistoryCard.h"
#include "shell/ui/UiKit.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class ElidedTextButton;
class HistorySearchHeader;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class SlicedWork;
struct ActionBlock;

// The home's pane of the action history: newest first, a page of cards at a time, with a search
// over prompts and file paths. Registered under GlobalKeys::actionHistoryPanel.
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
    QList<ActionHistoryCard *> cards() const;
    // The "More" button, or null when every match is listed.
    ElidedTextButton *moreButton() const;
    // Nothing left to build, expand or search for: what the list shows is what it will show.
    bool isSettled() const;
    // The centred text shown when nothing is listed, "" otherwise.
    QString emptyText() const;

    // After a new entry: brings the list up to date, then opens the newest card that has
    // something to show. A closed panel only notes it and catches up when it is shown again.
    void refreshActionHistoryPanel();
    // Brings the list up to date with the history: a card whose entry changed is made again, a
    // new entry gets its card, and every other card stays as it is.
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
    // An entry is known by its first change, which no other entry shares; equal times do not
    // matter. The weak pointer tells a reused address from the entry it was recorded for.
    struct Expansion
    {
        std::weak_ptr<CodeBlockInfo> owner;
        bool expanded = false;
    };
    static const CodeBlockInfo *entryKey(const ActionBlock &entry);
    Expansion *expansionOf(const ActionBlock &entry);
    void expandNewest();
    void refreshNow(bool whole);
    // Lists these entries (the matches up to the shown count, of `matches` in all): cards of
    // entries still listed and unchanged stay, the others are made on this and later turns.
    void showListing(const QList<ActionBlock> &listed, qsizetype matches, bool whole);
    // A new list widget: the centred empty text, or the column for the cards and "More".
    void newList(bool empty);
    // Adds the next missing card of the list `build` made; false once it has them all or a later
    // build replaced it.
    bool addCard(quint64 build);
    ActionHistoryCard *makeCard(const ActionBlock &entry);
    // Applies the kept expansion to the cards a few at a time: "Expand all" on hundreds of cards
    // builds and lays out each card's body in its own turn.
    void applyExpansion();
    void expandSome();
    // Hides a replaced list and takes it apart a piece at a time on later turns: it may hold the
    // button whose press led here, and a card of thousands of rows takes long to delete at once.
    void retire(QWidget *list);
    void retireCard(ActionHistoryCard *card);
    // Notes where focus is when the card (or list) holding it goes, so that it comes back to the
    // same control of the remade card, else to the nearest card.
    void noteFocusLeaving(QWidget *going);
    // Once the listing is known: the card focus goes back to, put there when it is made.
    void aimFocusBack();
    void giveFocusBack(qsizetype slot);

    int m_shownCount;
    QString m_searchText;
    bool m_expandAll = false;
    bool m_firstFrame = true;
    bool m_refreshWhenShown = false;
    quint64 m_search = 0; // which search a result from the pool belongs to
    bool m_searching = false;
    QHash<const CodeBlockInfo *, Expansion> m_entryExpansion;
    HistorySearchHeader *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_lists = nullptr; // holds the list; a list is never moved out of it
    QPointer<ElidedTextButton> m_more;
    SlicedWork *m_work = nullptr;
    const HistoryCardServices m_services;
    // The list shown: its entries in order, each with its card once made, and which build it is.
    struct Slot
    {
        ActionBlock entry;
        QPointer<ActionHistoryCard> card;
    };
    QPointer<QWidget> m_list;
    bool m_listIsEmpty = true;
    QList<Slot> m_slots;
    qsizetype m_nextSlot = 0; // slots before it all have their card
    quint64 m_build = 0;
    bool m_expanding = false;
    QTimer *m_expandTurn = nullptr;
    int m_wantedScroll = 0;
    struct FocusBack
    {
        const CodeBlockInfo *entry = nullptr; // the card focus was in; null: the "More" button
        UiKit::FocusSpot spot;
        qsizetype slot = 0;    // where that card was listed
        qsizetype target = -1; // the slot it goes back to
        bool sameEntry = false;
    };
    std::optional<FocusBack> m_focusBack;
};
