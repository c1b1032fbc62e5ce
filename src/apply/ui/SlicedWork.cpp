#include "apply/ui/SlicedWork.h"

#include <QElapsedTimer>

namespace {
constexpr qint64 kTurnNs = 8'000'000;
} // namespace

SlicedWork::SlicedWork(QObject *parent) : QObject(parent)
{
    // A timer, not a posted call: turns then take their place among the other timers and input
    // instead of running back to back with whatever else was posted.
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    connect(&m_turn, &QTimer::timeout, this, &SlicedWork::runTurn);
}

void SlicedWork::add(QObject *owner, Step step)
{
    m_tasks.push_back({owner, std::move(step)});
    queueTurn();
}

void SlicedWork::queueTurn()
{
    if (!m_turn.isActive() && !m_tasks.empty())
        m_turn.start();
}

void SlicedWork::runTurn()
{
    QElapsedTimer turn;
    turn.start();
    while (!m_tasks.empty() && turn.nsecsElapsed() < kTurnNs) {
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        if (task.owner && task.step())
            m_tasks.push_back(std::move(task));
    }
    queueTurn();
}
