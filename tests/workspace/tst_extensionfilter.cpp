#include "TestSupport.h"
#include "workspace/ExtensionFilter.h"

#include <QDir>
#include <QtTest>

class TestExtensionFilter : public QObject
{
    Q_OBJECT
private slots:
    void init() { TestSupport::clearDataFolder(); }

    void filter_data()
    {
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("banned");
        QTest::addColumn<bool>("banMode");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("passes");

        const QStringList allowed = ExtensionSettings::defaultAllowedExtensions();
        const QStringList banned = ExtensionSettings::defaultBannedExtensions();
        const QStringList all{QStringLiteral("*")};
        QTest::newRow("main.CPP") << allowed << banned << false << QStringLiteral("/src/main.CPP") << true;
        QTest::newRow("archive.tar.gz") << allowed << banned << false << QStringLiteral("/a/archive.tar.gz") << false;
        QTest::newRow(".env") << allowed << banned << false << QStringLiteral("/p/.env") << true;
        QTest::newRow("Makefile") << allowed << banned << false << QStringLiteral("/p/Makefile") << false;
        QTest::newRow("a.txt") << allowed << banned << false << QStringLiteral("/p/a.txt") << true;
        QTest::newRow("dot in folder only") << allowed << banned << false << QStringLiteral("/p.cpp/README") << false;
        QTest::newRow("trailing dot") << allowed << banned << false << QStringLiteral("/p/x.") << false;
        QTest::newRow("empty path") << all << QStringList() << false << QString() << false;
        QTest::newRow("* allows all") << all << QStringList() << false << QStringLiteral("/p/Makefile") << true;
        QTest::newRow("ban tool.exe") << allowed << banned << true << QStringLiteral("/p/tool.exe") << false;
        QTest::newRow("ban no dot") << allowed << banned << true << QStringLiteral("/p/notes") << false;
        QTest::newRow("ban mode main.cpp") << allowed << banned << true << QStringLiteral("/p/main.cpp") << true;
        QTest::newRow("* bans all") << allowed << all << true << QStringLiteral("/p/main.cpp") << false;
    }
    void filter()
    {
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, banned);
        QFETCH(bool, banMode);
        QFETCH(QString, path);
        QFETCH(bool, passes);
        ExtensionFilter::apply(
            {allowed, banned, banMode ? ScrollToFileExtensionMode::onlyBan : ScrollToFileExtensionMode::onlyAllow});
        QCOMPARE(ExtensionFilter::passesExtensionFilter(path), passes);
    }

    void nothingPassesBeforeLoading()
    {
        ExtensionFilter::apply({});
        QVERIFY(!ExtensionFilter::passesExtensionFilter(QStringLiteral("/p/a.txt")));
    }

    void parseExtensionList()
    {
        QCOMPARE(ExtensionFilter::parseExtensionList(QStringLiteral("  .CPP , ,Tar.GZ,#,*")),
                 (QStringList{QStringLiteral("cpp"), QStringLiteral("gz"), QStringLiteral("#"), QStringLiteral("*")}));
    }

    void defaultsAreWrittenWhenMissing()
    {
        QCOMPARE(ExtensionSettings::defaultAllowedExtensions().size(), 113);
        QCOMPARE(ExtensionSettings::defaultBannedExtensions().size(), 13);
        ExtensionFilter::loadExtensionSettings();
        const QByteArray file = TestSupport::readFile(TestSupport::dataPath(QStringLiteral("extension_settings.json")));
        QVERIFY(file.startsWith("{\"allowedExtensions\":[\"ada\",\"adb\","));
        const QByteArray tail = "\"bannedExtensions\":[\"exe\",\"dll\",\"sys\",\"dmg\",\"pkg\",\"so\",\"bin\",\"elf\","
                                "\"deb\",\"rpm\",\"tmp\",\"bak\",\"#\"],\"mode\":\"onlyAllow\"}";
        QVERIFY(file.endsWith(tail));
        QVERIFY(ExtensionFilter::passesExtensionFilter(QStringLiteral("/p/x.zig")));
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("allowed");
        QTest::addColumn<QStringList>("banned");
        QTest::addColumn<bool>("banMode");
        QTest::addColumn<bool>("defaults");

        QTest::newRow("unknown mode") << QByteArray(
                                             "{\"allowedExtensions\":[\"c\"],\"bannedExtensions\":[],\"mode\":\"x\"}")
                                      << QStringList{QStringLiteral("c")} << QStringList() << false << false;
        QTest::newRow("ban mode, no banned list") << QByteArray("{\"allowedExtensions\":[\"c\"],\"mode\":\"onlyBan\"}")
                                                  << QStringList{QStringLiteral("c")} << QStringList() << true << false;
        QTest::newRow("numbers in a list")
            << QByteArray("{\"allowedExtensions\":[1,2]}") << QStringList() << QStringList() << false << true;
        QTest::newRow("not an object") << QByteArray("[\"c\"]") << QStringList() << QStringList() << false << true;
        QTest::newRow("broken") << QByteArray("{\"allowed") << QStringList() << QStringList() << false << true;
    }
    void readingRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, allowed);
        QFETCH(QStringList, banned);
        QFETCH(bool, banMode);
        QFETCH(bool, defaults);
        const QString path = TestSupport::dataPath(QStringLiteral("extension_settings.json"));
        QVERIFY(TestSupport::writeFile(path, content));
        const ExtensionSettings s = ExtensionFilter::readExtensionSettingsFile();
        if (defaults) {
            QCOMPARE(s.allowedExtensions, ExtensionSettings::defaultAllowedExtensions());
            QCOMPARE(s.bannedExtensions, ExtensionSettings::defaultBannedExtensions());
        } else {
            QCOMPARE(s.allowedExtensions, allowed);
            QCOMPARE(s.bannedExtensions, banned);
        }
        QCOMPARE(s.mode == ScrollToFileExtensionMode::onlyBan, banMode);
        QCOMPARE(TestSupport::readFile(path), content);
    }

    void saveSortsAndKeepsAnUnreadableFile()
    {
        const QString path = TestSupport::dataPath(QStringLiteral("extension_settings.json"));
        QVERIFY(TestSupport::writeFile(path, "{\"allowed"));
        ExtensionFilter::loadExtensionSettings();
        ExtensionFilter::setMode(ScrollToFileExtensionMode::onlyBan);
        ExtensionFilter::setAllowedExtensionsFromText(QStringLiteral("py,#,B,*,a"));
        const QByteArray expected = "{\"allowedExtensions\":[\"*\",\"#\",\"a\",\"b\",\"py\"],\"bannedExtensions\":"
                                    "[\"#\",\"bak\",\"bin\",\"deb\",\"dll\",\"dmg\",\"elf\",\"exe\",\"pkg\",\"rpm\","
                                    "\"so\",\"sys\",\"tmp\"],\"mode\":\"onlyBan\"}";
        QCOMPARE(TestSupport::readFile(path), expected);
        const QStringList kept = QDir(TestSupport::dataFolder())
                                     .entryList({QStringLiteral("extension_settings.json.unreadable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestExtensionFilter)
#include "tst_extensionfilter.moc"
