#pragma once

#include "shell/ui/LazyColumn.h"

#include <QPointer>

class SlicedWork;

// The rows of an open history card, one per changed file. Every row has the same height, so the
// list knows its height without laying out a row, and only the rows that the view shows (and a
// little around it) exist as widgets: an answer of thousands of files opens, scrolls and closes at
// the cost of a screen of rows. It still reads as one list: the first rows and the last one
// always exist, and so do the rows beside the focused one, so Tab goes from row to row in order
// and into and out of the list wherever it has been scrolled.
class ChangeRowList : public LazyColumn
{
    Q_OBJECT
public:
    // `focusBefore` is the last control above the list, which Tab leaves for the first row;
    // `work` makes the rows just beyond the view on later turns.
    ChangeRowList(qsizetype count, QWidget *focusBefore, SlicedWork &work, QWidget *parent = nullptr);

    // Rows are made from now on; until then the list is empty and has no height.
    void start(Factory factory);
    // For a list on its way out: no more rows are made, and each call deletes a few of them (false
    // once none is left).
    void stop();
    bool takeApartSome();
    // The rows now built made again from the factory, in place; the others take the new state
    // when they are built. `focusBefore` as for the constructor.
    void remakeBuilt(QWidget *focusBefore);

    // The row's widget while it exists, else null.
    QWidget *rowAt(qsizetype index) const { return itemAt(int(index)); }
    int rowHeight() const { return m_rowHeight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void place() override;
    void itemMade(int index, QWidget *row) override;

private:
    // The part of the window the list can be seen through, in its own coordinates: what every
    // ancestor (the scroll area's viewport among them) leaves of it. Empty while hidden.
    QRect viewRect() const;
    // Watches the ancestors whose moves and sizes change what is shown (a scroll moves the scroll
    // area's widget; a card opening above moves this one).
    void watchAncestors();
    // Makes the rows beyond the view, a few a step; false once they are all there.
    bool buildAhead();
    int focusedRow() const;
    // The rows that always exist: the first few, the last, and the neighbours of the focused one.
    bool alwaysBuilt(int index, int focused) const;

    SlicedWork &m_work;
    int m_rowHeight = 0;
    int m_rowWidth = 0;
    // The rows wanted around the view, and those kept before they are let go.
    int m_wantFirst = 0, m_wantLast = -1;
    bool m_stopped = false;
    bool m_placing = false;
    bool m_aheadQueued = false;
    QList<QPointer<QWidget>> m_watched;
};
