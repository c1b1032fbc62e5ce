#include "TestSupport.h"
#include "ToldNotices.h"
#include "apply/ActionHistory.h"
#include "backup/BackupStore.h"
#include "browser/PinnedTabsStore.h"
#include "common/AppConfig.h"
#include "shell/UserPreferences.h"
#include "workspace/WorkspaceStore.h"

#include <QtTest>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Three records as each store writes them, the first of them large enough that zeroing the first
// 4 KiB of the file wipes it out along with the file's opening.
QByteArray historyFile()
{
    QByteArray out("[");
    for (int i = 0; i < 3; ++i) {
        ActionBlock entry;
        entry.prompt = i == 0 ? QString(5000, QLatin1Char('p')) : QString::number(i);
        entry.time = LocalTime::fromUsecsSinceEpoch(1000000 * (i + 1));
        if (i > 0)
            out += ',';
        entry.appendJson(out);
    }
    return out + ']';
}

QByteArray pinnedTabsFile()
{
    return "{\"pinnedTabs\":[{\"id\":1,\"url\":\"https://a.example/\",\"label\":\"" + QByteArray(5000, 'a') +
           "\",\"pinned\":true},{\"id\":2,\"url\":\"https://b.example/\",\"label\":\"\",\"pinned\":true},"
           "{\"id\":3,\"url\":\"\",\"label\":\"c\",\"pinned\":true}]}";
}

QByteArray workspacesFile()
{
    return "{\"workspaces\":[{\"datetimeID\":\"2025-01-01T00:00:00.000\",\"userCurrentlyUsingThisOne\":false,"
           "\"label\":\"" +
           QByteArray(5000, 'w') +
           "\",\"importedProjectFolderPaths\":[],\"monitoredFolderPaths\":[],\"monitoredFilePaths\":[]},"
           "{\"datetimeID\":\"2025-01-02T00:00:00.000\",\"userCurrentlyUsingThisOne\":true,\"label\":\"B\","
           "\"importedProjectFolderPaths\":[\"/p/b\"],\"monitoredFolderPaths\":[],\"monitoredFilePaths\":[]},"
           "{\"datetimeID\":\"2025-01-03T00:00:00.000\",\"userCurrentlyUsingThisOne\":false,\"label\":\"C\","
           "\"importedProjectFolderPaths\":[],\"monitoredFolderPaths\":[],\"monitoredFilePaths\":[]}]}";
}

QString backupFolder(const QString &name)
{
    return dataPath(QStringLiteral("backups/") + name);
}

// A backup whose zip is there, so the load keeps its record.
QByteArray backupRecord(const QString &folder)
{
    const QString zip = folder + QStringLiteral("/a.zip");
    writeFile(zip, "PK");
    return "{\"user_label\":\"a.zip\",\"file_path\":\"" + zip.toUtf8() + "\",\"file_name\":\"a.zip\",\"size\":2," +
           "\"key_id_value_original_path\":{\"k\":\"" + QByteArray(5000, 'x') + "\"}}";
}

struct Store
{
    QString path;
    std::function<QByteArray()> content;
    std::function<int()> load; // the records the store holds afterwards
};

int loadHistory()
{
    ActionHistory::resetForTesting();
    const QFuture<void> load = ActionHistory::loadActionHistory();
    [&] { QTRY_VERIFY(load.isFinished()); }();
    return int(ActionHistory::actionBlocksHistory().size());
}

int loadWorkspaces()
{
    WorkspaceStore::loadWorkspaces();
    const QList<WorkspacePtr> &list = WorkspaceStore::userWorkspaces();
    return int(std::count_if(list.cbegin(), list.cend(),
                             [](const WorkspacePtr &w) { return w->datetimeID.startsWith(u"2025-01-0"); }));
}

int loadBackups()
{
    // Another backup beside the damaged one still loads.
    const QString other = backupFolder(QStringLiteral("v2 other"));
    writeFile(other + QStringLiteral("/backup.json"), backupRecord(other));
    BackupStore store;
    store.loadBackups();
    [&] { QTRY_VERIFY(!store.isLoadingBackups()); }();
    return int(store.backupList().size()) - 1;
}

Store store(const QString &name)
{
    if (name == QLatin1String("history"))
        return {dataPath(QStringLiteral("action_blocks_history.json")), historyFile, loadHistory};
    if (name == QLatin1String("pinned tabs"))
        return {dataPath(QStringLiteral("pinned_tabs.json")), pinnedTabsFile, [] {
                    PinnedTabsStore::loadPinnedTabs();
                    return int(PinnedTabsStore::pinnedTabs().size());
                }};
    if (name == QLatin1String("workspaces"))
        return {dataPath(QStringLiteral("workspaces.json")), workspacesFile, loadWorkspaces};
    const QString folder = backupFolder(QStringLiteral("v1 damaged"));
    return {folder + QStringLiteral("/backup.json"), [folder] { return backupRecord(folder); }, loadBackups};
}

} // namespace

// A stored file that is a pipe, a link to an endless device, or damaged at its start: the start
// neither hangs nor aborts, the store keeps what it can read, the file as it was is kept (moved
// aside when it is no file to copy) or left in place, and the user is told once which file it was.
class TestStoredFiles : public QObject
{
    Q_OBJECT
    ToldNotices m_told;

private slots:
    void init()
    {
        clearDataFolder();
        m_told.reset();
        PinnedTabsStore::resetForTesting();
    }

    void unusableStoredFiles_data()
    {
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("keptAside"); // else left in place
        const int partial = int(StoreNotice::Kind::partial);
        const int notRegular = int(StoreNotice::Kind::notRegular);
        const int unreadable = int(StoreNotice::Kind::unreadable);
        for (const QString &name :
             {QStringLiteral("history"), QStringLiteral("pinned tabs"), QStringLiteral("workspaces")}) {
            QTest::addRow("%s, a pipe", qPrintable(name)) << name << "pipe" << 0 << notRegular << true;
            QTest::addRow("%s, a link to /dev/zero", qPrintable(name)) << name << "zero" << 0 << notRegular << true;
            QTest::addRow("%s, first 4 KiB zeroed", qPrintable(name)) << name << "zeroed" << 2 << partial << true;
        }
        const QString backup = QStringLiteral("backup record");
        QTest::newRow("backup record, a pipe") << backup << "pipe" << 0 << notRegular << false;
        QTest::newRow("backup record, a link to /dev/zero") << backup << "zero" << 0 << notRegular << false;
        QTest::newRow("backup record, first 4 KiB zeroed") << backup << "zeroed" << 0 << unreadable << false;
    }
    void unusableStoredFiles()
    {
        QFETCH(QString, storeName);
        QFETCH(QString, damage);
        QFETCH(int, kept);
        QFETCH(int, kind);
        QFETCH(bool, keptAside);
        const Store s = store(storeName);
        QVERIFY(QDir().mkpath(QFileInfo(s.path).absolutePath()));
        const QByteArray path = QFile::encodeName(s.path);
        QByteArray before;
        if (damage == QLatin1String("pipe")) {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (damage == QLatin1String("zero")) {
            QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        } else {
            before = s.content();
            QVERIFY(before.size() > 4096);
            before.replace(0, 4096, QByteArray(4096, '\0'));
            QVERIFY(writeFile(s.path, before));
        }

        QCOMPARE(s.load(), kept);

        const QList<StoreNotice> notices = m_told.all();
        QCOMPARE(notices.size(), 1);
        const StoreNotice &notice = notices.first();
        QCOMPARE(notice.file, s.path);
        QCOMPARE(int(notice.kind), kind);
        if (notice.kind == StoreNotice::Kind::partial)
            QVERIFY(notice.atLeast); // the zeros may have held any number of records
        QCOMPARE(!notice.copy.isEmpty(), keptAside);
        const QString aside = keptAside ? notice.copy : s.path;
        QVERIFY(aside.startsWith(s.path));
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(aside).constData(), &st), 0);
        if (damage == QLatin1String("pipe"))
            QVERIFY(S_ISFIFO(st.st_mode));
        else if (damage == QLatin1String("zero"))
            QCOMPARE(QFileInfo(aside).symLinkTarget(), QStringLiteral("/dev/zero"));
        else
            QCOMPARE(readFile(aside), before); // byte for byte

        // A store kept aside is a plain file again, and the next start reads it without a word.
        if (keptAside) {
            QTRY_VERIFY(QFileInfo(s.path).isFile() && !QFileInfo(s.path).isSymLink() && readFile(s.path) != before);
            m_told.reset();
            QCOMPARE(s.load(), kept);
            QCOMPARE(m_told.all().size(), 0);
        }
    }

    // A stored file past what its store can hold is refused before it is read (it costs no more
    // than a small one) and told: a store's file is kept aside whole, a backup record and the
    // settings file stay where they are.
    void aFilePastItsStoresBoundIsRefusedAndTold_data()
    {
        QTest::addColumn<QString>("storeName");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("keptAside");
        const qint64 huge = qint64(300) << 20;
        QTest::newRow("pinned tabs") << "pinned tabs" << huge << true;
        QTest::newRow("workspaces") << "workspaces" << huge << true;
        QTest::newRow("backup record") << "backup record" << huge << false;
        QTest::newRow("settings file") << "settings" << huge << false;
        QTest::newRow("preferences of some megabytes") << "preferences" << (qint64(3) << 20) << true;
    }
    void aFilePastItsStoresBoundIsRefusedAndTold()
    {
        QFETCH(QString, storeName);
        QFETCH(qint64, size);
        QFETCH(bool, keptAside);
        const QString configFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                   QStringLiteral("/tavrelune/config.json");
        std::function<void()> load;
        QString path;
        if (storeName == QLatin1String("settings")) {
            path = configFile;
            load = [] {
                AppConfig::reload();
                QCOMPARE(AppConfig::value(QStringLiteral("webSiteUrl")), QStringLiteral("https://tavrelune.app"));
            };
        } else if (storeName == QLatin1String("preferences")) {
            path = dataPath(QString::fromLatin1(UserPreferences::kFileName));
            load = [] { UserPreferences::load(); };
        } else {
            const Store s = store(storeName);
            path = s.path;
            load = [s] { QCOMPARE(s.load(), 0); };
        }
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        {
            QFile file(path); // sparse: only its size is large
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\"") == 2 && file.resize(size));
        }
        load();
        const QList<StoreNotice> notices = m_told.all();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().file, path);
        QCOMPARE(int(notices.first().kind), int(StoreNotice::Kind::tooLarge));
        QCOMPARE(!notices.first().copy.isEmpty(), keptAside);
        QCOMPARE(QFileInfo(keptAside ? notices.first().copy : path).size(), size); // nothing of it lost
        QFile::remove(configFile);
    }

    // The settings file is read before anything else: a pipe or an endless device in its place is
    // skipped like any other unusable settings file.
    void settingsFileThatIsNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("a pipe") << QString();
        QTest::newRow("a link to /dev/zero") << QStringLiteral("/dev/zero");
    }
    void settingsFileThatIsNoFile()
    {
        QFETCH(QString, target);
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tavrelune");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray path = QFile::encodeName(folder + QStringLiteral("/config.json"));
        ::unlink(path.constData());
        if (target.isEmpty())
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        else
            QCOMPARE(::symlink(QFile::encodeName(target).constData(), path.constData()), 0);
        AppConfig::reload();
        QCOMPARE(AppConfig::value(QStringLiteral("webSiteUrl")), QStringLiteral("https://tavrelune.app"));
        ::unlink(path.constData());
    }
};

QTEST_GUILESS_MAIN(TestStoredFiles)
#include "tst_storedfiles.moc"
