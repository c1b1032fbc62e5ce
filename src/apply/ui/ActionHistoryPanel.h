#pragma once

#include "apply/ActionBlock.h"
#include "apply/CodeBlockInfo.h"
#include "apply/ui/ActionHistoryCard.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <memory>

class ElidedTextButton;
class HistorySearchHeader;
class QScrollArea;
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
    ElidedTextButton *moreButton() const { return m_more; }
    // The centred text shown when nothing is listed, "" otherwise.
    QString emptyText() const;

    // After a new entry: rebuilds, then opens the newest card that has something to show.
    void refreshActionHistoryPanel();
    void setHistorySearch(const QString &text);
    void toggleExpandAll();
    void showMore();
    void rebuild();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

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
    // Adds the next card of the list `build` made; false once it has them all or a later build
    // replaced it.
    bool addCard(quint64 build);
    // Hides a replaced list and takes it apart a piece at a time on later turns: it may hold the
    // button whose press led here, and a card of thousands of rows takes long to delete at once.
    void retire(QWidget *list);

    int m_shownCount;
    QString m_searchText;
    bool m_expandAll = false;
    bool m_firstFrame = true;
    QHash<const CodeBlockInfo *, Expansion> m_entryExpansion;
    HistorySearchHeader *m_header = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_lists = nullptr; // holds the list; a list is never moved out of it
    ElidedTextButton *m_more = nullptr;
    SlicedWork *m_work = nullptr;
    const HistoryCardServices m_services;
    // The list being filled: its entries, how many have their card, and which build it is.
    QPointer<QWidget> m_list;
    QList<ActionBlock> m_toList;
    qsizetype m_listedSoFar = 0;
    quint64 m_build = 0;
    int m_wantedScroll = 0;
};
