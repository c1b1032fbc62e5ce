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

    // Names that hide what they are: a terminal escape, a bell, a tab or a line end in a name, a
    // name shown backwards ("p-bidi-exe.txt" for "p-bidi-\u202etxt.exe"). Refused in any folder,
    // and written out where a message names them.
    void hiddenCharactersAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("escape sequence, bell, tab, CR") << QStringLiteral("p-ctl-\x01\x1b[31m\x07\t\r.txt")
                                                        << QStringLiteral("p-ctl-\\x01\\x1b[31m\\x07\\x09\\x0d.txt");
        QTest::newRow("line feed") << QStringLiteral("a\nb.txt") << QStringLiteral("a\\x0ab.txt");
        QTest::newRow("unit separator") << QStringLiteral("a\x1f.txt") << QStringLiteral("a\\x1f.txt");
        QTest::newRow("DEL") << QStringLiteral("a\x7f.txt") << QStringLiteral("a\\x7f.txt");
        QTest::newRow("C1 next line") << QStringLiteral("a\u0085b.txt") << QStringLiteral("a\\u0085b.txt");
        QTest::newRow("C1 control sequence introducer")
            << QStringLiteral("p-\u009b31m.txt") << QStringLiteral("p-\\u009b31m.txt");
        QTest::newRow("first and last C1")
            << QStringLiteral("a\u0080\u009f.txt") << QStringLiteral("a\\u0080\\u009f.txt");
        QTest::newRow("line separator") << QStringLiteral("a\u2028b.txt") << QStringLiteral("a\\u2028b.txt");
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b.txt") << QStringLiteral("a\\u2029b.txt");
        QTest::newRow("right-to-left override")
            << QStringLiteral("p-bidi-\u202etxt.exe") << QStringLiteral("p-bidi-\\u202etxt.exe");
        QTest::newRow("left-to-right embedding") << QStringLiteral("a\u202a.txt") << QStringLiteral("a\\u202a.txt");
        QTest::newRow("left-to-right isolate") << QStringLiteral("a\u2066.txt") << QStringLiteral("a\\u2066.txt");
        QTest::newRow("pop directional isolate") << QStringLiteral("a\u2069.txt") << QStringLiteral("a\\u2069.txt");
    }
    void hiddenCharactersAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        const PathGuard::Scope projects{false, {at(QStringLiteral("project"))}, {}};
        QCOMPARE(PathGuard::judge(at(QStringLiteral("project/src/")) + name, projects), Verdict::hiddenCharacter);
        QCOMPARE(PathGuard::judge(at(QStringLiteral("project/")) + name + QStringLiteral("/a.txt"), projects),
                 Verdict::hiddenCharacter);
        QCOMPARE(PathGuard::judgeAnywhere(at(QStringLiteral("elsewhere/")) + name), Verdict::hiddenCharacter);
        QVERIFY(!PathGuard::isPlainAbsolute(at(QStringLiteral("project/")) + name));
        QCOMPARE(PathGuard::visible(QStringLiteral("/p/") + name), QStringLiteral("/p/") + shown);
        // Neighbours that show what they are pass.
        QCOMPARE(PathGuard::judge(at(QStringLiteral("project/src/a\u00a0\u200f\u2070 b~.txt")), projects),
                 Verdict::allowed);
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
