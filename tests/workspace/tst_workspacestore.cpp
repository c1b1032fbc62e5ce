#include "TestLog.h"
#include "TestSupport.h"
#include "ToldNotices.h"
#include "common/LocalTime.h"
#include "workspace/WorkspaceStore.h"

#include <QDir>
#include <QtTest>

namespace {
QStringList s_log;
void captureLog(const QString &line)
{
    s_log.append(line);
}
} // namespace

class TestWorkspaceStore : public QObject
{
    Q_OBJECT
    ToldNotices m_told;

private slots:
    void init()
    {
        TestSupport::clearDataFolder();
        s_log.clear();
        TestLog::setSink(&captureLog);
    }
    void cleanup()
    {
        TestLog::setSink(nullptr);
        LocalTime::setClockForTesting(nullptr);
    }

    void readingRules_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("fileChanged");
        QTest::addColumn<bool>("errorLogged");

        const QStringList fallback{QStringLiteral("New Workspace")};
        QTest::newRow("no file") << false << QByteArray() << fallback << true << false;
        QTest::newRow("blank") << true << QByteArray(" \n\t") << fallback << true << false;
        QTest::newRow("42") << true << QByteArray("42") << fallback << false << true;
        QTest::newRow("\"x\"") << true << QByteArray("\"x\"") << fallback << false << true;
        QTest::newRow("empty list") << true << QByteArray("[]") << fallback << false << false;
        QTest::newRow("empty workspaces") << true << QByteArray("{\"workspaces\":[]}") << fallback << false << false;
        QTest::newRow("null workspaces") << true << QByteArray("{\"workspaces\":null}") << fallback << false << false;
        QTest::newRow("bare list") << true << QByteArray("[{\"label\":\"One\"},{\"label\":\"Two\"}]")
                                   << QStringList{QStringLiteral("One"), QStringLiteral("Two")} << false << false;
        QTest::newRow("null label takes default")
            << true << QByteArray("{\"workspaces\":[{\"label\":null}]}") << fallback << false << false;
        QTest::newRow("broken json") << true << QByteArray("{\"workspaces\":[") << fallback << false << true;
        // A damaged file costs only the workspaces it damaged.
        QTest::newRow("label is a number") << true << QByteArray("{\"workspaces\":[{\"label\":\"A\"},{\"label\":5}]}")
                                           << QStringList{QStringLiteral("A")} << false << true;
        QTest::newRow("cut in the third")
            << true
            << QByteArray("{\"workspaces\":[{\"datetimeID\":\"2025-01-01T00:00:00.000\",\"label\":\"A\"},"
                          "{\"datetimeID\":\"2025-01-02T00:00:00.000\",\"label\":\"B\"},{\"datetimeID\":\"20")
            << QStringList{QStringLiteral("A"), QStringLiteral("B")} << false << true;
        QTest::newRow("flag is text") << true
                                      << QByteArray("{\"workspaces\":[{\"userCurrentlyUsingThisOne\":\"yes\"}]}")
                                      << fallback << false << true;
        QTest::newRow("path is a number")
            << true << QByteArray("{\"workspaces\":[{\"monitoredFilePaths\":[\"/a\",1]}]}") << fallback << false
            << true;
        QTest::newRow("paths not a list")
            << true << QByteArray("{\"workspaces\":[{\"importedProjectFolderPaths\":\"/a\"}]}") << fallback << false
            << true;
        QTest::newRow("element not an object") << true << QByteArray("[1]") << fallback << false << true;
        QTest::newRow("workspaces not a list")
            << true << QByteArray("{\"workspaces\":{}}") << fallback << false << true;
    }
    void readingRules()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, labels);
        QFETCH(bool, fileChanged);
        QFETCH(bool, errorLogged);
        const QString path = TestSupport::dataPath(QStringLiteral("workspaces.json"));
        if (exists)
            QVERIFY(TestSupport::writeFile(path, content));

        const QList<WorkspacePtr> list = WorkspaceStore::readWorkspaces();

        QStringList read;
        for (const WorkspacePtr &w : list)
            read.append(w->label);
        QCOMPARE(read, labels);
        const QByteArray after = TestSupport::readFile(path);
        QCOMPARE(after != content, fileChanged);
        if (fileChanged) {
            const WorkspacePtr d = WorkspaceStore::defaultWorkspace();
            QCOMPARE(list.first()->datetimeID, d->datetimeID);
            QVERIFY(list.first()->userCurrentlyUsingThisOne);
            const QByteArray expected =
                "{\"workspaces\":[{\"datetimeID\":\"" + d->datetimeID.toUtf8() +
                "\",\"userCurrentlyUsingThisOne\":true,\"label\":\"New Workspace\","
                "\"importedProjectFolderPaths\":[],\"monitoredFolderPaths\":[],\"monitoredFilePaths\":[]}]}";
            QCOMPARE(after, expected);
        }
        const bool logged = std::any_of(s_log.cbegin(), s_log.cend(), [](const QString &l) {
            return l.startsWith(QLatin1String("Error reading workspaces: "));
        });
        QCOMPARE(logged, errorLogged);
    }

    void setsKeepOrderAndDropRepeats()
    {
        const QString path = TestSupport::dataPath(QStringLiteral("workspaces.json"));
        const QByteArray content = "{\"workspaces\":[{\"monitoredFilePaths\":[\"/"
                                   "b\"],\"label\":\"W\",\"datetimeID\":\"2024-01-02T03:04:05.006\","
                                   "\"importedProjectFolderPaths\":[\"/z\",\"/a\",\"/"
                                   "z\"]},{\"label\":\"V\",\"userCurrentlyUsingThisOne\":true}]}";
        QVERIFY(TestSupport::writeFile(path, content));
        WorkspaceStore::loadWorkspaces();
        const QList<WorkspacePtr> &list = WorkspaceStore::userWorkspaces();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0]->importedProjectFolderPaths, (QStringList{QStringLiteral("/z"), QStringLiteral("/a")}));
        QVERIFY(!list[0]->userCurrentlyUsingThisOne);
        QCOMPARE(WorkspaceStore::activeWorkspace(), list[1]);

        QVERIFY(WorkspaceStore::saveWorkspaces());
        const QByteArray first = "{\"datetimeID\":\"2024-01-02T03:04:05.006\",\"userCurrentlyUsingThisOne\":false,"
                                 "\"label\":\"W\",\"importedProjectFolderPaths\":[\"/z\",\"/a\"],"
                                 "\"monitoredFolderPaths\":[],\"monitoredFilePaths\":[\"/b\"]}";
        const QByteArray prefix = "{\"workspaces\":[" + first + ",{\"datetimeID\":\"";
        QVERIFY(TestSupport::readFile(path).startsWith(prefix));
    }

    // A damaged file is kept aside as it was when it is read, the user is told, and what could be
    // read is written in its place.
    void damagedFileIsKeptWhenRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("broken json") << QByteArray("{\"workspaces\":[{\"label\":");
        QTest::newRow("wrong type") << QByteArray("{\"workspaces\":[{\"label\":5}]}");
    }
    void damagedFileIsKeptWhenRead()
    {
        QFETCH(QByteArray, content);
        m_told.reset();
        const QString path = TestSupport::dataPath(QStringLiteral("workspaces.json"));
        QVERIFY(TestSupport::writeFile(path, content));
        WorkspaceStore::loadWorkspaces();
        const QStringList kept =
            QDir(TestSupport::dataFolder()).entryList({QStringLiteral("workspaces.json.unreadable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(TestSupport::readFile(TestSupport::dataFolder() + QLatin1Char('/') + kept.first()), content);
        QVERIFY(TestSupport::readFile(path).startsWith("{\"workspaces\":[{\"datetimeID\""));
        QCOMPARE(m_told.all().size(), 1);

        // Only once: the file is sound now.
        WorkspaceStore::loadWorkspaces();
        QVERIFY(WorkspaceStore::saveWorkspaces());
        QCOMPARE(QDir(TestSupport::dataFolder()).entryList({QStringLiteral("workspaces.json.unreadable-*")}).size(), 1);
    }

    void idsAreUniqueWithinOneMicrosecond()
    {
        LocalTime::setClockForTesting([] { return qint64(1'700'000'000'123'000); });
        const QString a = Workspace::newDatetimeId();
        const QString b = Workspace::newDatetimeId();
        QVERIFY(a != b);

        // Two workspaces without an id in one file do not share one either.
        const QString path = TestSupport::dataPath(QStringLiteral("workspaces.json"));
        QVERIFY(TestSupport::writeFile(path, "[{\"label\":\"A\"},{\"label\":\"B\"}]"));
        const QList<WorkspacePtr> list = WorkspaceStore::readWorkspaces();
        QCOMPARE(list.size(), 2);
        QVERIFY(list[0]->datetimeID != list[1]->datetimeID);
        QVERIFY(list[0]->datetimeID != a && list[0]->datetimeID != b);
        LocalTime parsed;
        QVERIFY(LocalTime::parseIso(list[0]->datetimeID, &parsed));
    }
};

QTEST_GUILESS_MAIN(TestWorkspaceStore)
#include "tst_workspacestore.moc"
