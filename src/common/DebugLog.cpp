#include "common/DebugLog.h"

#include <QRegularExpression>
#include <cstdio>

namespace {
void (*s_sink)(const QString &) = nullptr;
}

bool DebugLog::enabled()
{
    static const bool s_enabled = qEnvironmentVariableIntValue("TAVRELUNE_DEBUG_LOG") == 1;
    return s_enabled;
}

QString DebugLog::redact(const QString &message)
{
    static const QRegularExpression jwt(QStringLiteral("eyJ[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]*"));
    static const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)\\S+"), QRegularExpression::CaseInsensitiveOption);
    QString out = message;
    out.replace(jwt, QStringLiteral("<token>"));
    out.replace(bearer, QStringLiteral("\\1<token>"));
    return out;
}

void DebugLog::setSinkForTesting(void (*sink)(const QString &))
{
    s_sink = sink;
}

void debugLog(const QString &message)
{
    if (s_sink) {
        s_sink(DebugLog::redact(message));
        return;
    }
    if (!DebugLog::enabled())
        return;
    const QByteArray line = DebugLog::redact(message).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
}
