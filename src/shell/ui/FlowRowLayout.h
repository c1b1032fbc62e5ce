#pragma once

#include <QLayout>
#include <QList>
#include <functional>

// A row of widgets that stays one row while it fits and otherwise wraps onto more rows, so a
// narrow window never pushes a control out of sight or under another. Stretching items share a
// row's spare width; an item marked to stand alone takes a whole row of its own once the row wraps
// (an address field below its buttons). Follows the layout direction. Its height follows its width.
class FlowRowLayout : public QLayout
{
public:
    // The least width an item wants in a row `room` pixels wide.
    using MinimumWidth = std::function<int(int room)>;
    struct Options
    {
        int stretch = 0;
        MinimumWidth minimumWidth; // stretching items: default their minimum size hint
        bool aloneWhenWrapped = false;
    };

    explicit FlowRowLayout(QWidget *parent = nullptr);
    ~FlowRowLayout() override;

    void addWidget(QWidget *widget, Options options);
    // Rows are never lower than this; items that grow vertically fill their row.
    void setMinimumRowHeight(int height);
    using QLayout::addWidget;

    // A label's one-line text width, but never more than `share` of the row: a long text is cut
    // before the controls beside it have to wrap.
    static MinimumWidth textWidthUpTo(const class QLabel *label, double share);

    // The width that keeps every item in one row at its least width, margins included.
    int oneRowWidth() const;

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

private:
    struct Entry
    {
        QLayoutItem *item;
        Options options;
    };
    static int leastWidth(const Entry &entry);
    int arrange(const QRect &rect, bool apply) const;
    int wantedWidth(const Entry &entry, int room) const;

    QList<Entry> m_entries;
    int m_minimumRowHeight = 0;
    // A list asks every row again at each layout pass: the heights of the last widths asked
    // for are kept until an item or the layout changes.
    mutable QList<std::pair<int, int>> m_heights;
};
