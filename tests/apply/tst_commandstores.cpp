#include "TestSupport.h"
#include "apply/CommandStores.h"

#include <QDir>
#include <QtTest>

using namespace TestSupport;

class TestCommandStores : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        clearDataFolder();
        CommandStores::resetForTesting();
    }

    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("missing") << QByteArray() << 0 << true;
        QTest::newRow("blank") << QByteArray("\n ") << 0 << true;
        QTest::newRow("array") << QByteArray("[{\"title\":\"a\"},{\"title\":null}]") << 2 << false;
        QTest::newRow("one object") << QByteArray("{\"title\":\"a\",\"fast_commands\":[\"make\"]}") << 1 << false;
        QTest::newRow("command not text") << QByteArray("[{\"fast_commands\":[\"make\",3]}]") << 0 << true;
        QTest::newRow("title not text") << QByteArray("[{\"title\":1}]") << 0 << true;
        QTest::newRow("element not object") << QByteArray("[\"make\"]") << 0 << true;
        QTest::newRow("broken") << QByteArray("[{") << 0 << true;
    }
    void readingRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, records);
        QFETCH(bool, replaced);
        const QString file = dataPath(QStringLiteral("fast_cmds.json"));
        if (!content.isNull())
            QVERIFY(writeFile(file, content));
        QVERIFY(CommandStores::loadFastCommandSets().isFinished());
        QVERIFY(CommandStores::fastCommandSets());
        QCOMPARE(CommandStores::fastCommandSets()->size(), records);
        QCOMPARE(readFile(file), replaced ? QByteArray("[]") : content);
        const bool keptAside = replaced && !content.trimmed().isEmpty();
        QCOMPARE(QDir(dataFolder()).entryList({QStringLiteral("*.unreadable-*")}).size(), keptAside ? 1 : 0);
    }

    // Tabs leave the reload commands when their bar is set up or goes away; the file is then an array.
    void reloadCommandsFollowTheTabs()
    {
        const QString file = dataPath(QStringLiteral("reload_cmds.json"));
        QVERIFY(writeFile(file, "{\"root_project_path\":\"/p\",\"title\":\"dev\",\"commands_to_reload_the_app\":"
                                "[\"npm run dev\"],\"browser_ids_using_this_cmd_info\":[3,5,3,9]}"));
        QVERIFY(CommandStores::loadReloadCommandInfos().isFinished());
        QCOMPARE(CommandStores::reloadCommandInfos()->at(0).browserIdsUsingThisCmdInfo, (QList<qint64>{3, 5, 9}));
        CommandStores::removeBrowserFromReloadCommands(5);
        CommandStores::saveReloadCommandInfos();
        const QByteArray expected = "[{\"root_project_path\":\"/p\",\"title\":\"dev\",\"commands_to_reload_the_app\":"
                                    "[\"npm run dev\"],\"browser_ids_using_this_cmd_info\":[3,9]}]";
        QCOMPARE(readFile(file), expected);
    }

    void nothingHappensBeforeLoading()
    {
        CommandStores::removeBrowserFromReloadCommands(1);
        CommandStores::saveReloadCommandInfos();
        QVERIFY(!QFileInfo::exists(dataPath(QStringLiteral("reload_cmds.json"))));
        QVERIFY(!CommandStores::reloadCommandInfos());
    }
};

QTEST_GUILESS_MAIN(TestCommandStores)
#include "tst_commandstores.moc"
