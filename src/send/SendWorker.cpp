#include "send/SendWorker.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

QThreadPool &SendWorker::pool()
{
    static QThreadPool *s_pool = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return *s_pool;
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
