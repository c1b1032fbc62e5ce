#include "shell/HomeLoaders.h"

#include <QPromise>
#include <QtConcurrent>
#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {
// A load that stays pending until the test settles it.
struct PendingLoad
{
    std::shared_ptr<QPromise<void>> promise;
    int starts = 0;

    HomeLoaders::Loader loader(QStringList *order, const QString &name)
    {
        return [this, order, name] {
            ++starts;
            *order << name;
            promise = std::make_shared<QPromise<void>>();
            promise->start();
            return promise->future();
        };
    }
    void succeed() { promise->finish(); }
    void fail(const QString &message)
    {
        promise->setException(HomeLoaders::Error(message));
        promise->finish();
    }
};

QString failureOf(QFuture<void> future)
{
    try {
        future.waitForFinished();
    } catch (...) {
        return HomeLoaders::errorText(std::current_exception());
    }
    return {};
}
} // namespace

class TestHomeLoaders : public QObject
{
    Q_OBJECT
private slots:
    void everyLoadStartsBeforeAnyIsWaitedFor()
    {
        HomeLoaders loaders;
        QStringList order;
        PendingLoad history, urls;
        // Installed out of order: they start in the home's order all the same.
        loaders.set(HomeLoaders::defaultUrl, urls.loader(&order, QStringLiteral("url")));
        loaders.set(HomeLoaders::actionHistory, history.loader(&order, QStringLiteral("history")));
        loaders.set(HomeLoaders::sendShortcutsToWindows, [&order] {
            order << QStringLiteral("send");
            return HomeLoaders::done();
        });

        QFuture<void> all = loaders.loadAllSettings();
        QCOMPARE(order, (QStringList{QStringLiteral("history"), QStringLiteral("url"), QStringLiteral("send")}));
        urls.succeed();
        QVERIFY(!all.isFinished());
        history.succeed();
        QTRY_VERIFY(all.isFinished());
        QCOMPARE(failureOf(all), QString());
        QCOMPARE(history.starts, 1);
    }

    void aFailureFailsTheWaitOnlyAfterAllHaveFinished()
    {
        HomeLoaders loaders;
        QStringList order;
        PendingLoad slow;
        loaders.set(HomeLoaders::actionHistory,
                    [] { return HomeLoaders::failed(QStringLiteral("Error creating default history: denied")); });
        loaders.set(HomeLoaders::aiPlatforms, slow.loader(&order, QStringLiteral("platforms")));
        loaders.set(HomeLoaders::defaultUrl, []() -> QFuture<void> { throw std::runtime_error("thrown at start"); });

        QFuture<void> all = loaders.loadAllSettings();
        QCOMPARE(slow.starts, 1); // failures before it do not stop later loads from starting
        QVERIFY(!all.isFinished());
        slow.succeed();
        QTRY_VERIFY(all.isFinished());
        // The first failure in load order.
        QCOMPARE(failureOf(all), QStringLiteral("Error creating default history: denied"));
    }

    void failureTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("thrown at start") << 0 << "thrown at start";
        QTest::newRow("from a worker") << 1 << "from a worker";
        QTest::newRow("cancelled") << 2 << "loadInsertSettings was cancelled";
    }
    void failureTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        HomeLoaders loaders;
        loaders.set(HomeLoaders::insertSettings, [kind]() -> QFuture<void> {
            if (kind == 0)
                throw std::runtime_error("thrown at start");
            if (kind == 1)
                return QtConcurrent::run([] { throw std::runtime_error("from a worker"); });
            QFutureInterface<void> cancelled;
            cancelled.reportStarted();
            cancelled.reportCanceled();
            cancelled.reportFinished();
            return cancelled.future();
        });
        QFuture<void> all = loaders.loadAllSettings();
        QTRY_VERIFY(all.isFinished());
        QCOMPARE(failureOf(all), text);
    }
};

QTEST_GUILESS_MAIN(TestHomeLoaders)
#include "tst_homeloaders.moc"
