#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// A local wall-clock time with microseconds (QDateTime keeps milliseconds only). Stored times are
// written like "2025-03-04T05:06:07.123456": local time, no offset.
class LocalTime
{
public:
    LocalTime() = default;
    static LocalTime fromUsecsSinceEpoch(qint64 usecs);
    static LocalTime now();

    // Tests replace the clock; pass nullptr to restore the system clock.
    static void setClockForTesting(std::function<qint64()> usecsSinceEpoch);

    qint64 usecsSinceEpoch() const { return m_usecs; }
    qint64 msecsSinceEpoch() const;
    int microsecondPart() const; // 0..999999 within the second
    QDateTime toDateTime() const; // local, milliseconds

    // "yyyy-MM-ddTHH:mm:ss.mmmuuu"; the microsecond digits are left off when they are zero.
    QString toIsoString() const;
    // Accepts "yyyy-MM-ddTHH:mm:ss" (or a space for "T") with 0 to 6 fraction digits (more are cut),
    // an optional "Z" or "+HH:MM" offset. Returns false on anything else.
    static bool parseIso(const QString &text, LocalTime *out);

    bool isNull() const { return m_usecs == 0 && !m_valid; }
    auto operator<=>(const LocalTime &other) const { return m_usecs <=> other.m_usecs; }
    bool operator==(const LocalTime &other) const { return m_usecs == other.m_usecs; }

private:
    qint64 m_usecs = 0;
    bool m_valid = false;
};
