#pragma once

#include "Args.h"
#include "Report.h"

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QString>

struct HistorySpec;

// Runs the event loop until the future has finished; the loop sleeps while it waits, so the CPU
// time measured is the work's own.
template <typename T> void waitFor(const QFuture<T> &future)
{
    if (future.isFinished())
        return;
    QFutureWatcher<T> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}

// The error a finished future carries, "" when it succeeded.
template <typename T> QString failureOf(QFuture<T> future)
{
    try {
        future.waitForFinished();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

namespace BenchSupport {
// The UTF-8 size of a text without building the UTF-8 copy.
qint64 utf8Size(QStringView text);
// Regular files below a folder (links not followed) and their total size.
struct TreeSize
{
    qint64 files = 0;
    qint64 bytes = 0;
};
TreeSize treeSize(const QString &folder);
// Absolute and without a trailing "/": the program's paths always look like this.
QString absolutePath(const QString &path);
// Whether two trees hold the same relative paths with the same bytes; `why` names the first difference.
bool sameTrees(const QString &a, const QString &b, QString *why);
// The HOME the bench was started with (the bench itself runs with a throwaway one).
QString realHome();
void setRealHome(const QString &home);
// The arguments left once every option has been taken, when there are exactly `count` of them;
// otherwise the failure is reported.
std::optional<QStringList> positionals(Args &args, qsizetype count, Report &report);
// Reads "--changes" and "--file-kb" into `spec`.
bool historySpec(Args &args, HistorySpec *spec, QString *error);
} // namespace BenchSupport
