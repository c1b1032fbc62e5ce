#include "TestSupport.h"
#include "common/DataFolder.h"
#include "common/InstanceLock.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString outcomeName(InstanceLock::Outcome outcome)
{
    switch (outcome) {
    case InstanceLock::Outcome::Held:
        return QStringLiteral("held");
    case InstanceLock::Outcome::Handed:
        return QStringLiteral("handed");
    case InstanceLock::Outcome::Unreachable:
        return QStringLiteral("unreachable");
    case InstanceLock::Outcome::Unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

// This executable doubles as the other process: "--try FOLDER" prints what it got and leaves;
// "--hold FOLDER" prints it and keeps running until it is killed.
int otherProcess(const QString &mode, const QString &folder)
{
    InstanceLock lock(folder);
    const InstanceLock::Outcome outcome = lock.acquire();
    QTextStream(stdout) << outcomeName(outcome) << Qt::endl;
    if (mode == QLatin1String("--hold") && outcome == InstanceLock::Outcome::Held)
        return QCoreApplication::exec();
    return 0;
}

QString startOther(QProcess &process, const QString &mode, const QString &folder)
{
    process.start(QCoreApplication::applicationFilePath(), {mode, folder});
    if (!process.waitForReadyRead(10000))
        return QString();
    return QString::fromUtf8(process.readLine()).trimmed();
}
// waitForFinished() says false for a process already seen to end, which an event loop run while
// waiting for something else may have done.
bool ended(QProcess &process, int msecs)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(msecs);
}

// A start in another process gets "handed" and `running` is asked to show itself.
bool laterStartHandsOver(InstanceLock &running, const QString &folder)
{
    QSignalSpy shown(&running, &InstanceLock::showRequested);
    QProcess later;
    return startOther(later, QStringLiteral("--try"), folder) == QLatin1String("handed") &&
           (shown.count() > 0 || shown.wait(10000)) && ended(later, 10000);
}
} // namespace

class TestInstanceLock : public QObject
{
    Q_OBJECT
private slots:
    void laterStartAsksTheRunningOneToShowItself()
    {
        QTemporaryDir dir;
        InstanceLock first(dir.path());
        QCOMPARE(first.acquire(), InstanceLock::Outcome::Held);
        QVERIFY(laterStartHandsOver(first, dir.path()));
    }

    void lockOfAKilledProgramIsTakenOver()
    {
        QTemporaryDir dir;
        QProcess holder;
        QCOMPARE(startOther(holder, QStringLiteral("--hold"), dir.path()), QStringLiteral("held"));
        {
            InstanceLock second(dir.path());
            QCOMPARE(second.acquire(), InstanceLock::Outcome::Handed);
        }
        holder.kill(); // leaves its lock file and socket behind, as a crash does
        QVERIFY(ended(holder, 10000));
        QVERIFY(QFileInfo::exists(dir.filePath(QLatin1String(InstanceLock::kFileName))));

        InstanceLock next(dir.path());
        QCOMPARE(next.acquire(), InstanceLock::Outcome::Held);
        QVERIFY(laterStartHandsOver(next, dir.path()));
    }

    void holderThatDoesNotAnswerIsReported()
    {
        QTemporaryDir dir;
        QLockFile bare(dir.filePath(QLatin1String(InstanceLock::kFileName)));
        QVERIFY(bare.tryLock(0));
        QProcess second;
        QCOMPARE(startOther(second, QStringLiteral("--try"), dir.path()), QStringLiteral("unreachable"));
        QVERIFY(ended(second, 10000));
    }

    // The program itself: a second start on a running data folder hands over and leaves before it
    // creates or reads any store.
    void secondProgramLeavesTheStoresAlone()
    {
        TestSupport::clearDataFolder();
        InstanceLock running(DataFolder::root());
        QCOMPARE(running.acquire(), InstanceLock::Outcome::Held);
        QSignalSpy shown(&running, &InstanceLock::showRequested);

        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(env);
        program.start(qEnvironmentVariable("TAVRELUNE_TEST_BUILD_DIR") + QStringLiteral("/src/tavrelune"));
        QVERIFY(shown.wait(20000));
        QVERIFY(ended(program, 20000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QCOMPARE(QDir(TestSupport::dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QLatin1String(InstanceLock::kFileName)});
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && (qstrcmp(argv[1], "--try") == 0 || qstrcmp(argv[1], "--hold") == 0))
        return otherProcess(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    TestInstanceLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instancelock.moc"
