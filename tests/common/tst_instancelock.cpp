#include "TestSupport.h"
#include "ToldNotices.h"
#include "app/StartMessages.h"
#include "common/DataFolder.h"
#include "common/InstanceLock.h"
#include "shell/UserPreferences.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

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
// A small tmpfs for the test's lifetime, filled to the last byte. Mounting needs root.
class FullDisk
{
public:
    explicit FullDisk(const QString &at) : m_at(at)
    {
        m_error = ::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, "size=64k") == 0
                      ? QString()
                      : QString::fromLocal8Bit(std::strerror(errno));
    }
    ~FullDisk()
    {
        if (m_error.isEmpty())
            ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
    }
    QString error() const { return m_error; }

    // Writes until the system says the disk is full; false when it never does.
    bool fill()
    {
        QFile filler(m_at + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 1024; ++i) {
            if (filler.write(block) < 0 || !filler.flush())
                return true;
        }
        return false;
    }

private:
    QString m_at;
    QString m_error;
};
// Sets (or, with an empty value, unsets) XDG_RUNTIME_DIR for the test's scope.
class RuntimeDir
{
public:
    explicit RuntimeDir(const QString &value) : m_kept(qgetenv("XDG_RUNTIME_DIR"))
    {
        if (value.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(value));
    }
    ~RuntimeDir()
    {
        if (m_kept.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_kept);
    }

private:
    QByteArray m_kept;
};
} // namespace

class TestInstanceLock : public QObject
{
    Q_OBJECT
    ToldNotices m_told;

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

    // Taking the lock writes nothing, so a data folder on a full disk still has one holder, and a
    // later start still hands over to it.
    void fullDiskStillGivesOneHolder_data()
    {
        QTest::addColumn<bool>("leftByEarlierRun");
        QTest::newRow("no lock file yet") << false;
        QTest::newRow("lock file of an earlier run") << true;
    }
    void fullDiskStillGivesOneHolder()
    {
        QFETCH(bool, leftByEarlierRun);
        QTemporaryDir dir;
        FullDisk disk(dir.path());
        if (!disk.error().isEmpty())
            QSKIP(qPrintable(QStringLiteral("mounting a small tmpfs needs root: ") + disk.error()));
        const QString folder = dir.filePath(QStringLiteral("tavrelune"));
        QVERIFY(QDir().mkpath(folder));
        if (leftByEarlierRun)
            QVERIFY(TestSupport::writeFile(QDir(folder).filePath(QLatin1String(InstanceLock::kFileName)), "4242\n"));
        QVERIFY2(disk.fill(), "the tmpfs never filled up");

        InstanceLock first(folder);
        QCOMPARE(outcomeName(first.acquire()), QStringLiteral("held"));
        QVERIFY(laterStartHandsOver(first, folder));
    }

    // The socket a later start reaches lives in a folder only this user owns and enters, never
    // under a name in the shared temporary folder that another user could bind first.
    void socketLivesInAPrivateFolder_data()
    {
        QTest::addColumn<bool>("runtimeFolder");
        QTest::newRow("runtime folder") << true;
        QTest::newRow("no runtime folder") << false;
    }
    void socketLivesInAPrivateFolder()
    {
        QFETCH(bool, runtimeFolder);
        QTemporaryDir runtime;
        const RuntimeDir setting(runtimeFolder ? runtime.path() : QString());
        QTemporaryDir dir;
        InstanceLock first(dir.path());
        QCOMPARE(first.acquire(), InstanceLock::Outcome::Held);
        const QString socket = first.serverName();
        const QString folder = QFileInfo(socket).path();
        QVERIFY(!socket.isEmpty());
        QVERIFY(folder != QDir::tempPath());
        if (runtimeFolder)
            QVERIFY(folder.startsWith(runtime.path() + "/"));
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_uid, ::geteuid());
        QCOMPARE(st.st_mode & 0777, 0700u);
        QVERIFY(QFileInfo::exists(socket));
        QVERIFY(laterStartHandsOver(first, dir.path()));
    }

    // A folder under that name that another user made, or a link put there, is not used.
    void folderOfAnotherUserIsRefused()
    {
        if (::geteuid() != 0)
            QSKIP("making a folder that belongs to another user needs root");
        QTemporaryDir runtime;
        const RuntimeDir setting(runtime.path());
        const QByteArray planted = QFile::encodeName(runtime.path() + "/tavrelune");
        QVERIFY(::mkdir(planted.constData(), 0777) == 0 && ::chown(planted.constData(), 65534, 65534) == 0);
        const QString folder = InstanceLock::privateSocketFolder();
        QVERIFY(!folder.isEmpty());
        QVERIFY(!folder.startsWith(runtime.path()));
    }

    // A client that sends no request or an overlong one is let go; the program still answers the
    // next start.
    void badAndIdleClientsAreDropped()
    {
        QTemporaryDir dir;
        InstanceLock first(dir.path());
        QCOMPARE(first.acquire(), InstanceLock::Outcome::Held);
        QSignalSpy shown(&first, &InstanceLock::showRequested);
        QLocalSocket flood;
        flood.connectToServer(first.serverName());
        QVERIFY(flood.waitForConnected(5000));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not know")));
        flood.write(QByteArray(100000, 'x'));
        QTRY_COMPARE_WITH_TIMEOUT(flood.state(), QLocalSocket::UnconnectedState, 5000);
        QLocalSocket idle;
        idle.connectToServer(first.serverName());
        QVERIFY(idle.waitForConnected(5000));
        QTRY_COMPARE_WITH_TIMEOUT(idle.state(), QLocalSocket::UnconnectedState, 10000);
        QCOMPARE(shown.count(), 0);
        QVERIFY(laterStartHandsOver(first, dir.path()));
    }

    // No lock can be had and nobody answers: the caller is told why, and goes on at its own risk.
    void lockThatCannotBeMadeIsUnavailable()
    {
        QTemporaryDir dir;
        // Even root cannot open a folder as the lock file.
        QVERIFY(QDir(dir.path()).mkdir(QLatin1String(InstanceLock::kFileName)));
        InstanceLock lock(dir.path());
        QCOMPARE(outcomeName(lock.acquire()), QStringLiteral("unavailable"));
        QVERIFY(!lock.error().isEmpty());
    }

    // Said in the language the user chose last time, before any store is loaded; the system's
    // reason is shown as it stands.
    void runningWithoutLockIsSaidInTheChosenLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("es") << QStringLiteral("es") << QStringLiteral("Tavrelune no pudo bloquear") << Qt::LeftToRight;
        QTest::newRow("ar") << QStringLiteral("ar") << QStringLiteral("تعذّر على Tavrelune") << Qt::RightToLeft;
    }
    void runningWithoutLockIsSaidInTheChosenLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, expectedStart);
        QFETCH(Qt::LayoutDirection, direction);
        TestSupport::clearDataFolder();
        QVERIFY(TestSupport::writeFile(TestSupport::dataPath(QLatin1String(UserPreferences::kFileName)),
                                       "{\"language\":\"" + language.toUtf8() + "\"}"));
        const QString reason = QStringLiteral("No space left on device <b>%s</b>");
        QPointer<QMessageBox> box = StartMessages::openRunningWithoutLock(reason);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QVERIFY2(box->text().startsWith(expectedStart), qPrintable(box->text()));
        QVERIFY(box->text().contains(QStringLiteral("(") + reason + QStringLiteral(")")));
        QCOMPARE(box->textFormat(), Qt::PlainText);
        QCOMPARE(box->layoutDirection(), direction);
        // Qt's own button text too, before the window has loaded anything.
        QVERIFY2(!box->button(QMessageBox::Ok)->text().remove(QLatin1Char('&')).startsWith(QStringLiteral("OK")),
                 qPrintable(box->button(QMessageBox::Ok)->text()));
        box->close();
        QTRY_VERIFY(!box);
        UserPreferences::language = LocaleCode::en;
    }

    // What the stores could not use is told in one box, in the chosen language: a file found while
    // it is open joins it, and a file already told is not told again.
    void storeNoticesAreToldInOneBox()
    {
        m_told.reset();
        UserPreferences::language = LocaleCode::ar;
        QWidget window;
        window.show();
        StartMessages::tellStoreNotices(&window, *m_told.notices);
        const QString history = QStringLiteral("/d/action_blocks_history.json");
        m_told.notices->report(
            {history, StoreNotice::Kind::partial, 7, true, history + QStringLiteral(".unreadable-1")});
        QPointer<QMessageBox> box;
        QTRY_VERIFY((box = window.findChild<QMessageBox *>()));
        const auto shownText = [&box] { return box->text().remove(QChar(0x200B)); };
        QVERIFY2(shownText().contains(QStringLiteral("عدد السجلات المتروكة غير معروف")), qPrintable(box->text()));
        QVERIFY(shownText().contains(history + QStringLiteral(".unreadable-1")));
        QCOMPARE(box->layoutDirection(), Qt::RightToLeft);

        const QString pinned = QStringLiteral("/d/pinned_tabs.json");
        m_told.notices->report({pinned, StoreNotice::Kind::notRegular, 0, false, QString()});
        m_told.notices->report({history, StoreNotice::Kind::unreadable, 0, false, QString()});
        QTRY_VERIFY(shownText().contains(pinned));
        QCOMPARE(shownText().count(history), 2); // the file and its copy, once
        QCOMPARE(window.findChildren<QMessageBox *>().size(), 1);
        box->close();
        QTRY_VERIFY(!box);

        // A path far wider than a narrow screen wraps inside the box.
        const QString deep = QStringLiteral("/home/a_user/.local/share/tavrelune/action_blocks_history.json");
        m_told.notices->report({deep, StoreNotice::Kind::partial, 1, false, deep + QStringLiteral(".unreadable-12")});
        QTRY_VERIFY((box = window.findChild<QMessageBox *>()));
        auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(label);
        QTextLayout lines(label->text(), label->font());
        QTextOption wrapped;
        wrapped.setWrapMode(QTextOption::WordWrap);
        lines.setTextOption(wrapped);
        lines.beginLayout();
        qreal widest = 0;
        for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
            line.setLineWidth(120);
            widest = std::max(widest, line.naturalTextWidth());
        }
        lines.endLayout();
        QVERIFY2(widest <= 120, qPrintable(QString::number(widest)));
        box->close();
        QTRY_VERIFY(!box);
        UserPreferences::language = LocaleCode::en;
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
    QApplication app(argc, argv);
    if (argc == 3 && (qstrcmp(argv[1], "--try") == 0 || qstrcmp(argv[1], "--hold") == 0))
        return otherProcess(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    TestInstanceLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_instancelock.moc"
