#pragma once

#include <QPointer>
#include <QWidget>

class DiffLineModel;
class DiffScrollPane;
class QLabel;
class QVariantAnimation;

// "Previous", the position and "next" in the Difference Checker's header: steps between changes
// far enough apart to be worth a jump, scrolling both columns to each.
class DiffChangeNavigator : public QWidget
{
    Q_OBJECT
public:
    static constexpr double minStopDistance = 400;
    static constexpr double landingOffset = 100;
    static constexpr int scrollMs = 300;

    DiffChangeNavigator(const DiffLineModel *model, DiffScrollPane *left, DiffScrollPane *right,
                        QWidget *parent = nullptr);

    // The stops, as segment indexes, in order.
    const QList<int> &stops() const { return m_stops; }
    int currentIndex() const { return m_current; }
    QString positionText() const;

    // Collects the stops from the laid-out columns and, the first time, jumps to the first one.
    void collectStops();
    void jumpToChange(int index);
    void scrollToDiffText(int index);
    void next();
    void previous();
    void redraw();
    // The keys moved to another change: the position shows the last stop at or before it.
    void follow(int segment);

signals:
    // A stop became current: its segment.
    void landed(int segment);

private:
    void animateTo(DiffScrollPane *pane, int target);

    const DiffLineModel *m_model;
    QPointer<DiffScrollPane> m_left;
    QPointer<DiffScrollPane> m_right;
    QList<int> m_stops;
    int m_current = 0;
    bool m_firstJump = false;
    QWidget *m_row = nullptr;
    QLabel *m_position = nullptr;
    QList<QPointer<QVariantAnimation>> m_animations;
};
