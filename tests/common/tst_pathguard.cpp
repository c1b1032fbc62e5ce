#include "TestSupport.h"
#include "common/DataFolder.h"
#include "common/PathGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;
using Verdict = PathGuard::Verdict;

// Every path from a page or an answer is judged by where it really leads.
class TestPathGuard : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString at(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private slots:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(at(QStringLiteral("project/src"))));
        QVERIFY(QDir().mkpath(at(QStringLiteral("project2"))));
        QVERIFY(QDir().mkpath(at(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(at(QStringLiteral("elsewhere")), at(QStringLiteral("project/out"))));
        QVERIFY(QFile::link(at(QStringLiteral("project/src")), at(QStringLiteral("project/inner"))));
        QVERIFY(QFile::link(DataFolder::root(), at(QStringLiteral("project/data"))));
        QVERIFY(QFile::link(at(QStringLiteral("nowhere")), at(QStringLiteral("project/dangling"))));
    }

    void judge_data()
    {
        QTest::addColumn<QString>("path"); // "~" stands for the test folder, "@" for the data folder
        QTest::addColumn<int>("verdict");
        const auto row = [](const char *name, const char *path, Verdict verdict) {
            QTest::newRow(name) << QString::fromUtf8(path) << int(verdict);
        };
        row("inside", "~/project/src/a.cpp", Verdict::allowed);
        row("new folders inside", "~/project/new/deep/a.cpp", Verdict::allowed);
        row("link staying inside", "~/project/inner/a.cpp", Verdict::allowed);
        row("link to elsewhere", "~/project/out/a.cpp", Verdict::outside);
        row("sibling with a common prefix", "~/project2/a.cpp", Verdict::outside);
        row("the project folder itself", "~/project", Verdict::outside);
        row("relative", "project/a.cpp", Verdict::notPlain);
        row("dot-dot", "~/project/../elsewhere/a.cpp", Verdict::notPlain);
        row("dot", "~/project/./a.cpp", Verdict::notPlain);
        row("trailing slash", "~/project/src/", Verdict::notPlain);
        row("empty", "", Verdict::notPlain);
        row("dangling link", "~/project/dangling/a.cpp", Verdict::unresolvable);
        row("data folder", "@/insert_setting.json", Verdict::dataFolder);
        row("link into the data folder", "~/project/data/insert_setting.json", Verdict::dataFolder);
    }
    void judge()
    {
        QFETCH(QString, path);
        QFETCH(int, verdict);
        path.replace(QLatin1Char('~'), m_dir.path()).replace(QLatin1Char('@'), DataFolder::root());
        const PathGuard::Scope projects{false, {at(QStringLiteral("project"))}, {}};
        QCOMPARE(int(PathGuard::judge(path, projects)), verdict);
    }

    // A NUL would cut the file name short while the history records the whole path.
    void nulIsRefused()
    {
        const QString path = at(QStringLiteral("project/a.cpp")) + QChar(u'\0') + QStringLiteral(".txt");
        QCOMPARE(PathGuard::judgeAnywhere(path), Verdict::notPlain);
    }

    // With no folders to keep to, only the data folder is out of bounds, even when a project is
    // the home folder that holds it.
    void anywhereButTheDataFolder()
    {
        QCOMPARE(PathGuard::judgeAnywhere(at(QStringLiteral("elsewhere/x"))), Verdict::allowed);
        const PathGuard::Scope home{false, {QDir::homePath()}, {}};
        QVERIFY(PathGuard::judge(DataFolder::file(QStringLiteral("insert_setting.json")), home) == Verdict::dataFolder);
        QCOMPARE(PathGuard::judgeAnywhere(DataFolder::root()), Verdict::dataFolder);
        const PathGuard::Scope oneFile{false, {}, {at(QStringLiteral("project/out/only.txt"))}};
        QCOMPARE(PathGuard::judge(at(QStringLiteral("elsewhere/only.txt")), oneFile), Verdict::allowed);
        QCOMPARE(PathGuard::judge(at(QStringLiteral("elsewhere/other.txt")), oneFile), Verdict::outside);
    }
};

QTEST_GUILESS_MAIN(TestPathGuard)
#include "tst_pathguard.moc"
