#include "common/StoreNotices.h"

#include "common/LogCategories.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSet>

namespace {
QMutex s_lock;
struct Held
{
    QList<StoreNotice> all;
    qsizetype taken = 0;
    QSet<QString> files;
};
Held &held()
{
    static Held s_held;
    return s_held;
}
} // namespace

StoreNotices &StoreNotices::instance()
{
    static StoreNotices *s_instance = [] {
        auto *notices = new StoreNotices;
        // Lives on the UI thread whichever thread asked first, so `reported` comes there.
        if (QCoreApplication *app = QCoreApplication::instance())
            notices->moveToThread(app->thread());
        return notices;
    }();
    return *s_instance;
}

void StoreNotices::report(const StoreNotice &notice)
{
    qCWarning(lcCommon).noquote() << QStringLiteral("Stored file could not be used: ") + notice.file +
                                         (notice.copy.isEmpty()
                                              ? QStringLiteral(" (left as it is)")
                                              : QStringLiteral(" (kept as ") + notice.copy + QLatin1Char(')'));
    {
        const QMutexLocker locker(&s_lock);
        if (held().files.contains(notice.file))
            return;
        held().files.insert(notice.file);
        held().all.append(notice);
    }
    StoreNotices *notices = &instance();
    QMetaObject::invokeMethod(
        notices, [notices] { emit notices->reported(); }, Qt::QueuedConnection);
}

QList<StoreNotice> StoreNotices::take()
{
    const QMutexLocker locker(&s_lock);
    Held &h = held();
    const QList<StoreNotice> fresh = h.all.mid(h.taken);
    h.taken = h.all.size();
    return fresh;
}

QList<StoreNotice> StoreNotices::all()
{
    const QMutexLocker locker(&s_lock);
    return held().all;
}

void StoreNotices::resetForTesting()
{
    const QMutexLocker locker(&s_lock);
    held() = Held();
}
