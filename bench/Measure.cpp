#include "Measure.h"

#include <QFile>
#include <algorithm>
#include <sys/resource.h>

namespace {
double cpuMsNow()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval &t) { return double(t.tv_sec) * 1000.0 + double(t.tv_usec) / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key(field);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Writing 5 to clear_refs resets VmHWM to the current RSS (Linux 4.0 and later).
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}
} // namespace

Measure::Measure() : m_peakReset(resetPeak())
{
    m_cpuMs = cpuMsNow();
    m_wall = std::chrono::steady_clock::now();
}

Sample Measure::stop() const
{
    Sample sample;
    sample.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_wall).count();
    sample.cpuMs = cpuMsNow() - m_cpuMs;
    sample.peakRssKb = statusKb("VmHWM:");
    if (sample.peakRssKb < 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        sample.peakRssKb = usage.ru_maxrss;
    } else {
        sample.peakOfPhase = m_peakReset;
    }
    return sample;
}

qint64 Measure::currentRssKb()
{
    return statusKb("VmRSS:");
}

Sample operator+(const Sample &a, const Sample &b)
{
    return {a.wallMs + b.wallMs, a.cpuMs + b.cpuMs, std::max(a.peakRssKb, b.peakRssKb), a.peakOfPhase && b.peakOfPhase};
}
