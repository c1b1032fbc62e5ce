#pragma once

#include <QString>
#include <functional>

class QObject;

// How a tab's answers meet the backups bound to the tab; the program's backup maker stands behind
// both calls. Left empty, an answer starts no backup and waits for none.
struct AnswerBackups
{
    // Starts the backup bound to the tab (prompt, the tab's page, tab id); not waited for.
    using Starter = std::function<void(const QString &prompt, QObject *context, qint64 tabId)>;
    // Runs `then` once the backups the tab's answers started have ended (dropped with `context`).
    using Waiter = std::function<void(qint64 tabId, QObject *context, std::function<void()> then)>;

    Starter start;
    Waiter whenDone;
};
