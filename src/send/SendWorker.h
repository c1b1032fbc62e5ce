#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent>
#include <utility>

// Reads and folder walks for the chat box run here, off the UI thread. Each tab has a lane of its
// own: sends into one tab run one at a time, so their results reach the UI thread and the page in
// the order the sends were started, while a page that does not answer holds only its own lane.
class SendWorker
{
public:
    // The lane of work that goes to no tab in particular.
    static QThreadPool &pool();
    // The lane of the tab `tabId`.
    static QThreadPool &lane(int tabId);

    // Runs `work` off the UI thread and hands its result to `done` on the UI thread, unless
    // `context` is gone by then.
    template <typename Work, typename Done> static void run(QObject *context, Work &&work, Done &&done)
    {
        QtConcurrent::run(&pool(), std::forward<Work>(work)).then(context, std::forward<Done>(done));
    }
    // The same in the lane of the tab `tabId`.
    template <typename Work, typename Done> static void runIn(int tabId, QObject *context, Work &&work, Done &&done)
    {
        QtConcurrent::run(&lane(tabId), std::forward<Work>(work)).then(context, std::forward<Done>(done));
    }

    // Drops a big text here rather than on the UI thread, then hands the freed memory back to the
    // system: after a paste of hundreds of megabytes the allocator would otherwise keep it.
    static void release(QString text);
};
