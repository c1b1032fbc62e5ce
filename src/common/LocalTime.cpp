#include "common/LocalTime.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <chrono>

namespace {
std::function<qint64()> &testClock()
{
    static std::function<qint64()> s_clock;
    return s_clock;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}
} // namespace

LocalTime LocalTime::fromUsecsSinceEpoch(qint64 usecs)
{
    LocalTime t;
    t.m_usecs = usecs;
    t.m_valid = true;
    return t;
}

LocalTime LocalTime::now()
{
    if (testClock())
        return fromUsecsSinceEpoch(testClock()());
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return fromUsecsSinceEpoch(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

void LocalTime::setClockForTesting(std::function<qint64()> usecsSinceEpoch)
{
    testClock() = std::move(usecsSinceEpoch);
}

qint64 LocalTime::msecsSinceEpoch() const
{
    return floorDiv(m_usecs, 1000);
}

int LocalTime::microsecondPart() const
{
    return int(m_usecs - floorDiv(m_usecs, 1000000) * 1000000);
}

QDateTime LocalTime::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch());
}

QString LocalTime::toIsoString() const
{
    const QDateTime dt = toDateTime();
    const int micros = microsecondPart();
    QString text = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.')
        + QStringLiteral("%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
    if (micros % 1000 != 0)
        text += QStringLiteral("%1").arg(micros % 1000, 3, 10, QLatin1Char('0'));
    return text;
}

bool LocalTime::parseIso(const QString &text, LocalTime *out)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?\\s*(Z|[+-]\\d{2}:?\\d{2})?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    QString frac = m.captured(7).left(6);
    while (frac.size() < 6)
        frac += QLatin1Char('0');
    const qint64 micros = frac.toLongLong();
    QDateTime dt;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) {
        dt = QDateTime(date, time);
    } else if (zone == QLatin1String("Z")) {
        dt = QDateTime(date, time, QTimeZone::utc());
    } else {
        QString z = zone;
        z.remove(QLatin1Char(':'));
        const int sign = z.startsWith(QLatin1Char('-')) ? -1 : 1;
        const int offset = sign * (z.mid(1, 2).toInt() * 3600 + z.mid(3, 2).toInt() * 60);
        dt = QDateTime(date, time, QTimeZone(offset));
    }
    if (!dt.isValid())
        return false;
    if (out)
        *out = fromUsecsSinceEpoch(dt.toMSecsSinceEpoch() * 1000 + micros);
    return true;
}
