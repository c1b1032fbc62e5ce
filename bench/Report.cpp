#include "Report.h"

#include <cstdio>

namespace {
std::string utf8(const QString &s)
{
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}
} // namespace

QString humanBytes(qint64 bytes)
{
    if (bytes >= 1024 * 1024)
        return fixed(double(bytes) / (1024.0 * 1024.0), 1) + QStringLiteral(" MB");
    if (bytes >= 1024)
        return fixed(double(bytes) / 1024.0, 1) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" B");
}

Report::Report(const QString &command)
{
    m_json["bench"] = utf8(command);
    line(QStringLiteral("tavrelune-bench ") + command);
}

void Report::line(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Report::count(const char *key, qint64 value, const QString &unit)
{
    m_json[key] = value;
    QString shown = QString::number(value);
    if (unit == QLatin1String("bytes"))
        shown += QStringLiteral(" (") + humanBytes(value) + QLatin1Char(')');
    else if (!unit.isEmpty())
        shown += QLatin1Char(' ') + unit;
    line(QStringLiteral("  ") + QLatin1String(key) + QStringLiteral(": ") + shown);
}

void Report::number(const char *key, double value, const QString &unit)
{
    m_json[key] = value;
    line(QStringLiteral("  ") + QLatin1String(key) + QStringLiteral(": ") + fixed(value, 2) +
         (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit));
}

void Report::text(const char *key, const QString &value)
{
    m_json[key] = utf8(value);
    line(QStringLiteral("  ") + QLatin1String(key) + QStringLiteral(": ") + value);
}

void Report::flag(const char *key, bool value)
{
    m_json[key] = value;
    line(QStringLiteral("  ") + QLatin1String(key) + QStringLiteral(": ") +
         (value ? QStringLiteral("yes") : QStringLiteral("no")));
}

void Report::phase(const char *name, const Sample &sample)
{
    m_json[name] = {{"wall_ms", sample.wallMs},
                    {"cpu_ms", sample.cpuMs},
                    {"peak_rss_kb", sample.peakRssKb},
                    {"peak_of_phase", sample.peakOfPhase}};
    line(QStringLiteral("  ") + QLatin1String(name) + QStringLiteral(": wall ") + fixed(sample.wallMs, 1) +
         QStringLiteral(" ms, cpu ") + fixed(sample.cpuMs, 1) + QStringLiteral(" ms, peak RSS ") +
         humanBytes(sample.peakRssKb * 1024) + (sample.peakOfPhase ? QString() : QStringLiteral(" (since start)")));
}

void Report::note(const QString &text)
{
    line(QStringLiteral("  ") + text);
}

int Report::finish(bool ok)
{
    m_json["ok"] = ok;
    // Invalid UTF-8 cannot reach here: every text went through QString.
    line(QString::fromStdString(m_json.dump()));
    return ok ? 0 : failed;
}

int Report::fail(const QString &why)
{
    text("error", why);
    return finish(false);
}
