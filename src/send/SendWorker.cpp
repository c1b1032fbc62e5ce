#include "send/SendWorker.h"

QThreadPool &SendWorker::pool()
{
    static QThreadPool *s_pool = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        return pool;
    }();
    return *s_pool;
}
