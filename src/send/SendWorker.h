#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent>
#include <utility>

// Reads and folder walks for the chat box run here, one job at a time, so their results reach the
// UI thread in the order the sends were started.
class SendWorker
{
public:
    static QThreadPool &pool();

    // Runs `work` off the UI thread and hands its result to `done` on the UI thread, unless
    // `context` is gone by then.
    template <typename Work, typename Done> static void run(QObject *context, Work &&work, Done &&done)
    {
        QtConcurrent::run(&pool(), std::forward<Work>(work)).then(context, std::forward<Done>(done));
    }

    // Drops a big text here rather than on the UI thread, then hands the freed memory back to the
    // system: after a paste of hundreds of megabytes the allocator would otherwise keep it.
    static void release(QString text);
};
