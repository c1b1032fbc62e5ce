#include "TestSupport.h"
#include "common/DataFolder.h"
#include "common/PathGuard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;
using Verdict = PathGuard::Verdict;
using namespace Qt::StringLiterals;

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
        // Characters that draw nothing: "a\u200b.txt" shows as "a.txt" and would be written beside it.
        const auto invisible = [](const char *name, char32_t c) {
            // Not fromUcs4, which drops a byte-order mark.
            const QChar units[] = {QChar(QChar::highSurrogate(c)), QChar(QChar::lowSurrogate(c))};
            const QString character = c <= 0xffff ? QString(QChar(char16_t(c))) : QString(units, 2);
            const QString shown = c <= 0xffff ? u"\\u"_s + QString::number(c, 16).rightJustified(4, u'0')
                                              : u"\\U"_s + QString::number(c, 16).rightJustified(8, u'0');
            QTest::newRow(name) << u"a"_s + character + u"b.txt"_s << u"a"_s + shown + u"b.txt"_s;
        };
        invisible("soft hyphen", 0x00ad);
        invisible("combining grapheme joiner", 0x034f);
        invisible("arabic letter mark", 0x061c);
        invisible("arabic number sign (format)", 0x0600);
        invisible("hangul choseong filler", 0x115f);
        invisible("hangul jungseong filler", 0x1160);
        invisible("khmer inherent vowel", 0x17b4);
        invisible("mongolian free variation selector", 0x180b);
        invisible("mongolian vowel separator", 0x180e);
        invisible("zero-width space", 0x200b);
        invisible("left-to-right mark", 0x200e);
        invisible("right-to-left mark", 0x200f);
        invisible("word joiner", 0x2060);
        invisible("invisible times", 0x2062);
        invisible("unassigned in the invisible operators", 0x2065);
        invisible("nominal digit shapes", 0x206f);
        invisible("hangul filler", 0x3164);
        invisible("variation selector 16", 0xfe0f);
        invisible("byte order mark", 0xfeff);
        invisible("halfwidth hangul filler", 0xffa0);
        invisible("unassigned specials", 0xfff0);
        invisible("interlinear annotation anchor", 0xfff9);
        invisible("shorthand format letter overlap", 0x1bca0);
        invisible("musical symbol begin beam", 0x1d173);
        invisible("language tag", 0xe0001);
        invisible("tag latin capital a", 0xe0041);
        invisible("variation selector 17", 0xe0100);
        invisible("last default ignorable", 0xe0fff);
        // Joiners shape letters only between them.
        QTest::newRow("joiner before a dot") << u"a\u200d.txt"_s << u"a\\u200d.txt"_s;
        QTest::newRow("non-joiner starting a name") << u"\u200cab.txt"_s << u"\\u200cab.txt"_s;
        QTest::newRow("non-joiner ending a name") << u"ab.txt\u200c"_s << u"ab.txt\\u200c"_s;
        QTest::newRow("joiner between digits") << u"1\u200d2.txt"_s << u"1\\u200d2.txt"_s;
        // A name ending in blanks shows as the name without them.
        QTest::newRow("trailing space") << u"a.txt "_s << u"a.txt\\x20"_s;
        QTest::newRow("trailing spaces") << u"a.txt  "_s << u"a.txt\\x20\\x20"_s;
        QTest::newRow("only spaces") << u"   "_s << u"\\x20\\x20\\x20"_s;
        QTest::newRow("trailing no-break space") << u"a.txt\u00a0"_s << u"a.txt\\u00a0"_s;
        QTest::newRow("trailing ideographic space") << u"a\u3000"_s << u"a\\u3000"_s;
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
    }

    // Names in any script pass, and so do the joiners their words hold and blanks inside a name.
    void namesThatShowWhatTheyAreAreAllowed_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("arabic") << u"\u0645\u0644\u0641.txt"_s;
        QTest::newRow("persian non-joiner between letters") << u"\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.txt"_s;
        QTest::newRow("devanagari") << u"\u092b\u093c\u093e\u0907\u0932.txt"_s;
        QTest::newRow("devanagari joiner after a virama") << u"\u0915\u094d\u200d\u0937.txt"_s;
        QTest::newRow("han") << u"\u6587\u4ef6.txt"_s;
        QTest::newRow("han beyond the basic plane") << u"\U00020000.txt"_s;
        QTest::newRow("blanks inside") << u"a\u00a0b c\u2003d.txt"_s;
        QTest::newRow("space before a folder name") << u" a/b.txt"_s;
        QTest::newRow("superscript and tilde") << u"a\u2070b~.txt"_s;
    }
    void namesThatShowWhatTheyAreAreAllowed()
    {
        QFETCH(QString, name);
        const PathGuard::Scope projects{false, {at(u"project"_s)}, {}};
        QCOMPARE(PathGuard::judge(at(u"project/src/"_s) + name, projects), Verdict::allowed);
        QCOMPARE(PathGuard::visible(u"/p/"_s + name), u"/p/"_s + name);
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
