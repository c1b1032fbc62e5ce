#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QScrollArea;

// A column of cards, one per entry, as the body of a scroll area. Only the cards in view and a
// screen around them exist: opening a list of ten thousand entries builds what one of ten builds.
// A card's height is measured when it is built and kept for its width; the others count at the
// height the built ones have on average. Cards that leave the view far behind are let go, except
// one that holds the keyboard focus. Tab goes through the built cards in list order.
class LazyCardColumn : public QWidget
{
    Q_OBJECT
public:
    using Factory = std::function<QWidget *(int index)>;

    LazyCardColumn(QScrollArea *scroll, Factory factory, int count, QWidget *parent = nullptr);

    int count() const { return int(m_entries.size()); }
    // The card of an entry when it is built, else null.
    QWidget *cardAt(int index) const;
    QList<QWidget *> builtCards() const;

    // Entries joined or left at these places; the other cards stay as they are.
    void insertAt(int index);
    void removeAt(int index);
    // The entry's card is built again (when it is built) and measured.
    void rebuildCard(int index);
    // The entry's card changed its content in place: measured again.
    void remeasure(int index);

    void setMargins(int margin) { m_margin = margin; }
    void setSpacing(int spacing) { m_spacing = spacing; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // A card that laid itself out again (opened, new text, a language or scale change) is
    // measured again.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        QPointer<QWidget> card;
        int height = -1; // measured at m_width, -1 while unknown
    };

    void schedulePlace();
    void scheduleRemeasure();
    void remeasureBuilt();
    void place();
    int heightOf(const Entry &entry) const;
    int measure(QWidget *card) const;
    void dropCard(Entry &entry);
    // Puts a new card's widgets in the focus chain after those of the built card before it.
    void chainFocus(size_t index);

    QScrollArea *m_scroll;
    Factory m_factory;
    std::vector<Entry> m_entries;
    int m_margin = 0;
    int m_spacing = 0;
    int m_width = -1;
    qint64 m_measuredSum = 0;
    int m_measuredCount = 0;
    bool m_placing = false;
    bool m_placePending = false;
    bool m_remeasurePending = false;
};
