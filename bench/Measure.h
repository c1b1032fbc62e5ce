#pragma once

#include <QtGlobal>
#include <chrono>

// Wall time, CPU time (every thread of the process) and peak resident memory of one phase.
struct Sample
{
    double wallMs = 0;
    double cpuMs = 0;
    qint64 peakRssKb = 0;
    bool peakOfPhase = false; // false: the peak since the process started
};

// Two phases one after the other.
Sample operator+(const Sample &a, const Sample &b);

class Measure
{
public:
    // Starts a phase; the kernel's peak counter is reset when it allows, so each phase gets its own peak.
    Measure();
    Sample stop() const;

    static qint64 currentRssKb();

private:
    std::chrono::steady_clock::time_point m_wall;
    double m_cpuMs = 0;
    bool m_peakReset = false;
};
