#include "common/StoreNotices.h"

StoreNotices::StoreNotices(QObject *parent) : QObject(parent)
{
}

void StoreNotices::report(const StoreNotice &notice)
{
    {
        const QMutexLocker locker(&m_lock);
        if (m_files.contains(notice.file))
            return;
        m_files.insert(notice.file);
        m_all.append(notice);
    }
    QMetaObject::invokeMethod(
        this, [this] { emit reported(); }, Qt::QueuedConnection);
}

QList<StoreNotice> StoreNotices::take()
{
    const QMutexLocker locker(&m_lock);
    const QList<StoreNotice> fresh = m_all.mid(m_taken);
    m_taken = m_all.size();
    return fresh;
}

QList<StoreNotice> StoreNotices::all() const
{
    const QMutexLocker locker(&m_lock);
    return m_all;
}
