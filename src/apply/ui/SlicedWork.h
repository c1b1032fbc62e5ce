#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <deque>
#include <functional>

// Work on the UI thread that goes a little at a time: on each turn of the event loop every task
// takes a step in turn until the turn's few milliseconds are spent. However many cards fill or
// empty at once, they share one turn, so the window answers between turns.
class SlicedWork : public QObject
{
public:
    // Does a little; false once nothing is left.
    using Step = std::function<bool()>;

    explicit SlicedWork(QObject *parent = nullptr);

    // `step` runs on later turns for as long as `owner` lives and it has more to do.
    void add(QObject *owner, Step step);
    bool isIdle() const { return m_tasks.empty(); }

private:
    struct Task
    {
        QPointer<QObject> owner;
        Step step;
    };
    void queueTurn();
    void runTurn();

    std::deque<Task> m_tasks;
    QTimer m_turn;
};
