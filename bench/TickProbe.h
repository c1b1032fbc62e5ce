#pragma once

#include "Report.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

// Ticks every millisecond on the UI thread; a long gap between two ticks is time the thread was
// busy. On a shared machine part of a gap can be time the thread waited for a processor: the
// thread's own CPU time in the longest gap tells the two apart.
class TickProbe
{
public:
    static constexpr int intervalMs = 1;

    TickProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_lastCpu = threadCpuNs();
        m_timer.start();
    }
    // The time since the last tick counts too: work that ends the run blocks the thread as well.
    void stop()
    {
        m_timer.stop();
        tick();
    }

    // `prefix` names the keys of one step among several ("open_max_busy_ms").
    void report(Report &report, const std::string &prefix = {}) const
    {
        const auto key = [&prefix](const char *name) { return prefix + name; };
        std::vector<qint64> gaps = m_gaps;
        std::sort(gaps.begin(), gaps.end());
        const double maxMs = gaps.empty() ? 0 : double(gaps.back()) / 1e6;
        const double p99Ms = gaps.empty() ? 0 : double(gaps[gaps.size() * 99 / 100]) / 1e6;
        const auto over = std::count_if(gaps.cbegin(), gaps.cend(), [](qint64 g) { return g > 50'000'000; });
        report.count(key("ticks").c_str(), qint64(gaps.size()));
        report.number(key("max_gap_ms").c_str(), maxMs, QStringLiteral("ms"));
        report.number(key("max_blocked_ms").c_str(), std::max(0.0, maxMs - intervalMs), QStringLiteral("ms"));
        if (m_longestCpu >= 0)
            report.number(key("max_gap_own_cpu_ms").c_str(), double(m_longestCpu) / 1e6, QStringLiteral("ms"));
        // The longest the thread worked between two ticks, whichever gap that was.
        if (m_lastCpu >= 0)
            report.number(key("max_busy_ms").c_str(), double(m_busiest) / 1e6, QStringLiteral("ms"));
        report.number(key("p99_gap_ms").c_str(), p99Ms, QStringLiteral("ms"));
        report.count(key("gaps_over_50ms").c_str(), qint64(over));
        QStringList longest;
        for (auto it = gaps.crbegin(); it != gaps.crend() && longest.size() < 3; ++it)
            longest.append(QString::number(double(*it) / 1e6, 'f', 1));
        report.text(key("longest_gaps_ms").c_str(), longest.join(QStringLiteral(", ")));
    }

private:
    // The UI thread's CPU time so far, or -1 where the system does not say.
    static qint64 threadCpuNs()
    {
        long long run = -1;
        if (FILE *f = std::fopen("/proc/thread-self/schedstat", "r")) {
            if (std::fscanf(f, "%lld", &run) != 1)
                run = -1;
            std::fclose(f);
        }
        return run;
    }
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 cpu = threadCpuNs();
        const qint64 gap = now - m_last;
        if (m_gaps.empty() || gap > m_longest) {
            m_longest = gap;
            m_longestCpu = cpu >= 0 && m_lastCpu >= 0 ? cpu - m_lastCpu : -1;
        }
        m_stepLongest = std::max(m_stepLongest, gap);
        if (cpu >= 0 && m_lastCpu >= 0) {
            m_busiest = std::max(m_busiest, cpu - m_lastCpu);
            m_stepBusiest = std::max(m_stepBusiest, cpu - m_lastCpu);
        }
        m_gaps.push_back(gap);
        m_last = now;
        m_lastCpu = cpu;
    }

public:
    // The longest the thread worked between two ticks, in ms.
    double maxBusyMs() const { return double(m_busiest) / 1e6; }
    // The same since the last call: one step's share of a run of several.
    double takeStepBusyMs()
    {
        const double ms = double(m_stepBusiest) / 1e6;
        m_stepBusiest = 0;
        return ms;
    }

    // The longest gap between two ticks since the last call, in ms: work and waits alike.
    double takeStepGapMs()
    {
        const double ms = double(m_stepLongest) / 1e6;
        m_stepLongest = 0;
        return ms;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_lastCpu = -1;
    qint64 m_longest = 0;
    qint64 m_longestCpu = -1;
    qint64 m_busiest = 0;
    qint64 m_stepBusiest = 0;
    qint64 m_stepLongest = 0;
    std::vector<qint64> m_gaps;
};
