#include "common/DebugLog.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <cstring>

namespace {
QtMessageHandler s_next = nullptr;

void maskingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    s_next(type, context, DebugLog::isOwnCategory(context.category) ? DebugLog::redact(message) : message);
}
} // namespace

void DebugLog::install()
{
    if (s_next)
        return;
    // Rules set here rank below QT_LOGGING_RULES, so "tavrelune.apply.debug=false" still silences one.
    if (qEnvironmentVariableIntValue("TAVRELUNE_DEBUG_LOG") == 1)
        QLoggingCategory::setFilterRules(QStringLiteral("tavrelune.*.debug=true"));
    s_next = qInstallMessageHandler(maskingHandler);
}

bool DebugLog::isOwnCategory(const char *category)
{
    return category && std::strncmp(category, "tavrelune.", 10) == 0;
}

QString DebugLog::redact(const QString &message)
{
    // Messages come from worker threads too; each thread keeps its own compiled patterns.
    thread_local const QRegularExpression jwt(
        QStringLiteral("eyJ[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]{4,}\\.[A-Za-z0-9_-]*"));
    thread_local const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)\\S+"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QString out = message;
    out.replace(jwt, QStringLiteral("<token>"));
    out.replace(bearer, QStringLiteral("\\1<token>"));
    return out;
}
