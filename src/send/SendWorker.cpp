#include "send/SendWorker.h"

#include <QHash>
#include <QMutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
QThreadPool *newLane()
{
    auto *pool = new QThreadPool;
    pool->setMaxThreadCount(1);
    return pool;
}
} // namespace

QThreadPool &SendWorker::pool()
{
    static QThreadPool *s_pool = newLane();
    return *s_pool;
}

QThreadPool &SendWorker::lane(int tabId)
{
    // A lane's thread ends when it has been idle a while; the lane itself is a few bytes per tab.
    static QMutex s_mutex;
    static QHash<int, QThreadPool *> s_lanes;
    QMutexLocker lock(&s_mutex);
    QThreadPool *&lane = s_lanes[tabId];
    if (!lane)
        lane = newLane();
    return *lane;
}

void SendWorker::release(QString text)
{
    pool().start([text = std::move(text)]() mutable {
        text = QString();
#if defined(__GLIBC__)
        ::malloc_trim(0);
#endif
    });
}
