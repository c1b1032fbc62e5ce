#pragma once

#include "shell/ui/LazyColumn.h"

#include <QPointer>
#include <QSet>
#include <vector>

class QScrollArea;

// A column of cards, one per entry, as the body of a scroll area. Only the cards in view and a
// screen around them exist: opening a list of ten thousand entries builds what one of ten builds.
// A card's height is measured when it is built and kept for its width, also after the card is let
// go; the others count at the height the measured ones have on average. Cards that leave the view
// far behind are let go, except one that holds the keyboard focus.
//
// It still behaves as one list. The view holds on to the entry at its top (or to the list's end
// once scrolled there), not to pixels: when estimated heights turn into measured ones the content
// in view stays put and the scroll bar's end is the last card. Tab and Shift+Tab go on to the next
// and previous entry wherever the view was scrolled, building that entry's card and scrolling it
// in; PageUp, PageDown, Home and End scroll the list from anywhere on the page that takes them.
class LazyCardColumn : public LazyColumn
{
    Q_OBJECT
public:
    LazyCardColumn(QScrollArea *scroll, Factory factory, int count, QWidget *parent = nullptr);

    // The card of an entry when it is built, else null.
    QWidget *cardAt(int index) const { return itemAt(index); }
    QList<QWidget *> builtCards() const;

    // Entries joined or left at these places; the other cards stay as they are.
    void insertAt(int index);
    void removeAt(int index);
    // The entry's card is built again (when it is built) and measured.
    void rebuildCard(int index);
    // The entry's card changed its content in place: measured again.
    void remeasure(int index);
    // Builds the entry's card and scrolls it into view; null past the end.
    QWidget *showEntry(int index);

    void setMargins(int margin) { m_margin = margin; }
    void setSpacing(int spacing) { m_spacing = spacing; }

    // PageUp, PageDown, Home and End that reach `page` (pressed on any of its controls that does
    // not use them itself) scroll this list.
    void takeScrollKeysFrom(QWidget *page);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A card that laid itself out again (opened, new text, a language or scale change) is
    // measured again; the page's scroll keys.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab past a card's last control goes to the next entry's card, built if it is not.
    bool focusNextPrevChild(bool next) override;

    void place() override;
    void itemMade(int index, QWidget *card) override;

private:
    void scheduleRemeasure();
    void remeasureBuilt();
    void onScrolled(int value);
    int heightOf(int index) const;
    int estimatedHeight() const;
    int measure(QWidget *card) const;
    void setHeight(int index, int height);
    void forgetHeight(int index);
    QWidget *ensureBuilt(int index);
    // Builds and measures the cards the view shows; true when any height changed.
    bool fillView();
    void layOutTops();
    int entryAt(int y) const;
    int viewHeight() const;
    // Where the view's top belongs for the held entry (or the end), in the column.
    int wantedTop() const;
    void holdEntryAt(int value);
    void scrollIntoView(int index, bool fromAbove);
    bool leaveList(QWidget *from, bool next);

    QScrollArea *m_scroll;
    std::vector<int> m_heights; // each entry's, measured at m_width; -1 while unknown
    std::vector<int> m_tops;    // each entry's top in the column, then the column's height
    QPointer<QWidget> m_keysFrom;
    QSet<QWidget *> m_relaidOut; // cards to measure again
    int m_margin = 0;
    int m_spacing = 0;
    int m_width = -1;
    qint64 m_measuredSum = 0;
    int m_measuredCount = 0;
    // The view shows entry m_held at m_heldOffset from its top (or the list's end, m_atEnd).
    int m_held = 0;
    int m_heldOffset = 0;
    bool m_atEnd = false;
    bool m_placing = false;
    bool m_remeasurePending = false;
};
