#pragma once

#include "common/DebugLog.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QString>

// Tests read what the program logs: while a sink is set, every tavrelune.* line, debug lines
// included, goes to it masked as it would be printed, and nowhere else. nullptr stops.
namespace TestLog {
namespace detail {
inline void (*s_sink)(const QString &) = nullptr;
inline QtMessageHandler s_nextHandler = nullptr;
inline QLoggingCategory::CategoryFilter s_nextFilter = nullptr;
inline QMutex s_mutex;

inline void filter(QLoggingCategory *category)
{
    s_nextFilter(category);
    if (DebugLog::isOwnCategory(category->categoryName()))
        category->setEnabled(QtDebugMsg, true);
}

inline void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (DebugLog::isOwnCategory(context.category)) {
        QMutexLocker lock(&s_mutex);
        if (s_sink) {
            s_sink(DebugLog::redact(message));
            return;
        }
    }
    s_nextHandler(type, context, message);
}
} // namespace detail

inline void setSink(void (*sink)(const QString &))
{
    using namespace detail;
    if (sink && !s_sink) {
        s_nextHandler = qInstallMessageHandler(handler);
        // Installing runs the new filter at once, so the one it chains to must be known first.
        s_nextFilter = QLoggingCategory::installFilter(nullptr);
        QLoggingCategory::installFilter(filter);
    } else if (!sink && s_sink) {
        qInstallMessageHandler(s_nextHandler);
        QLoggingCategory::installFilter(s_nextFilter);
    }
    QMutexLocker lock(&s_mutex);
    s_sink = sink;
}
} // namespace TestLog
