#include "TestSupport.h"
#include "apply/ApplyUi.h"
#include "apply/FileOperations.h"
#include "common/LocalTime.h"
#include "platform/InotifyWatcher.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ExtensionFilter.h"
#include "workspace/PendingShortcutRequest.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ProjectsPanelState.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct RecordingSendActions : SendActions
{
    static inline QStringList calls;
    void sendAllForFile(const QString &path) override { calls.append(QStringLiteral("all ") + path); }
    void sendSelectedAndAllForFile(const QString &path) override { calls.append(QStringLiteral("selected ") + path); }
};

constexpr qint64 kRequestUsecs = 1'700'000'000'000'000;

// The worker's events as the UI thread sees them, in order, right after the drive watcher's own
// handling of each.
class EventLog : public QObject
{
public:
    QList<QPair<QString, int>> events;
    void follow(InotifyWatcher *worker)
    {
        connect(worker, &InotifyWatcher::fileEvent, this, [this](const WatcherEvent &e) {
            events.append({e.path, e.eventType});
        });
    }
    bool has(const QString &path, int type) const { return events.contains({path, type}); }
    bool hasPath(const QString &path) const
    {
        return std::any_of(events.cbegin(), events.cend(), [&](const auto &e) { return e.first == path; });
    }
};

void saveInPlace(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("int main() {}\n");
}

void saveLikeAnEditor(const QString &path)
{
    const QString temp = path + QStringLiteral(".tmp");
    QVERIFY(TestSupport::writeFile(temp, "int main() {}\n"));
    QVERIFY(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0);
}

void writeActiveWorkspace(const QStringList &projects)
{
    Workspace w;
    w.userCurrentlyUsingThisOne = true;
    w.importedProjectFolderPaths = projects;
    OrderedJson top = OrderedJson::object();
    top["workspaces"] = OrderedJson::array({w.toJson()});
    TestSupport::clearDataFolder();
    QVERIFY(TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("workspaces.json")), JsonFile::dump(top)));
}

} // namespace

class TestDriveWatcher : public QObject
{
    Q_OBJECT
private:
    // Opens a folder row and waits until its listing has arrived.
    static void expandListed(ProjectTreeModel *tree, const QString &folder)
    {
        QSignalSpy listed(tree, &ProjectTreeModel::folderListed);
        tree->setFolderExpanded(tree->indexForPath(folder), true);
        QTRY_VERIFY(listed.contains(QVariantList{folder}));
    }

    QTemporaryDir m_dir;
    RecordingSendActions m_send;
    std::unique_ptr<DriveWatcher> m_watcher;
    EventLog m_log;

    // With a request pending (unless `purpose` is none), so the new worker forwards from the start.
    void startWatching(PressedShortCutKeyPurpose purpose)
    {
        m_watcher = std::make_unique<DriveWatcher>(m_send);
        if (purpose != PressedShortCutKeyPurpose::none)
            m_watcher->startPendingShortcutRequest(purpose, kRequestUsecs * 1000);
        m_watcher->setWatchedFolders({m_dir.path()});
        QSignalSpy watching(m_watcher.get(), &DriveWatcher::watching);
        m_watcher->startDriveWatcher();
        QVERIFY(watching.wait(30000));
        m_log.events.clear();
        m_log.follow(m_watcher->worker());
    }

private slots:
    void initTestCase() { ExtensionFilter::apply(ExtensionSettings::defaults()); }
    void init()
    {
        RecordingSendActions::calls.clear();
        PendingShortcutRequest::current().clear();
    }
    void cleanup()
    {
        m_watcher.reset();
        LocalTime::setClockForTesting(nullptr);
    }

    void requestWindow_data()
    {
        QTest::addColumn<qint64>("receiptOffsetUsecs");
        QTest::addColumn<bool>("completes");
        QTest::newRow("499 ms before") << qint64(-499'000) << true;
        QTest::newRow("500.9 ms before") << qint64(-500'900) << true;
        QTest::newRow("501 ms before") << qint64(-501'000) << false;
        QTest::newRow("at the request") << qint64(0) << true;
        QTest::newRow("2000.9 ms after") << qint64(2'000'900) << true;
        QTest::newRow("2001 ms after") << qint64(2'001'000) << false;
    }
    void requestWindow()
    {
        QFETCH(qint64, receiptOffsetUsecs);
        QFETCH(bool, completes);
        // Nanoseconds below the microsecond are cut, not rounded.
        DriveWatcher(m_send).startPendingShortcutRequest(PressedShortCutKeyPurpose::all, kRequestUsecs * 1000 + 999);
        matchPendingRequest(m_send, QStringLiteral("/p/a.cpp"), kRequestUsecs + receiptOffsetUsecs, false);
        QCOMPARE(RecordingSendActions::calls, completes ? QStringList{QStringLiteral("all /p/a.cpp")} : QStringList());
        QCOMPARE(PendingShortcutRequest::current().timestamp.has_value(), !completes);
    }

    void completionByPurpose_data()
    {
        QTest::addColumn<int>("purpose");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("all") << int(PressedShortCutKeyPurpose::all) << QStringList{QStringLiteral("all /p/a.cpp")};
        QTest::newRow("selected and all")
            << int(PressedShortCutKeyPurpose::selectedAndAll) << QStringList{QStringLiteral("selected /p/a.cpp")};
        QTest::newRow("scroll to file outside the tree")
            << int(PressedShortCutKeyPurpose::scrollToFile) << QStringList();
        QTest::newRow("snippets") << int(PressedShortCutKeyPurpose::snippets) << QStringList();
    }
    void completionByPurpose()
    {
        QFETCH(int, purpose);
        QFETCH(QStringList, calls);
        DriveWatcher(m_send).startPendingShortcutRequest(PressedShortCutKeyPurpose(purpose), kRequestUsecs * 1000);
        matchPendingRequest(m_send, QStringLiteral("/p/a.cpp"), kRequestUsecs, false);
        QCOMPARE(RecordingSendActions::calls, calls);
        const PendingShortcutRequest &r = PendingShortcutRequest::current();
        QVERIFY(r.purpose == PressedShortCutKeyPurpose::none && !r.timestamp && !r.matchedPath);
    }

    void refusedExtensionLeavesTheRequestPending()
    {
        LocalTime::setClockForTesting([] { return kRequestUsecs; });
        DriveWatcher watcher(m_send);
        watcher.startPendingShortcutRequest(PressedShortCutKeyPurpose::all, kRequestUsecs * 1000);
        watcher.handleWatcherEvent({QStringLiteral("/p/tool.exe"), 2});
        watcher.handleWatcherEvent({QStringLiteral("/p/a.cpp"), 1});
        QVERIFY(RecordingSendActions::calls.isEmpty());
        QVERIFY(PendingShortcutRequest::current().timestamp);
    }

    void savesCompleteARequestOnlyInsideTheWindow_data()
    {
        QTest::addColumn<bool>("editorStyle");
        QTest::addColumn<qint64>("receiptOffsetUsecs");
        QTest::addColumn<bool>("completes");
        QTest::newRow("in place, inside") << false << qint64(1'999'000) << true;
        QTest::newRow("in place, outside") << false << qint64(2'001'000) << false;
        QTest::newRow("temp and rename, inside") << true << qint64(-400'000) << true;
        QTest::newRow("temp and rename, outside") << true << qint64(-600'000) << false;
    }
    void savesCompleteARequestOnlyInsideTheWindow()
    {
        QFETCH(bool, editorStyle);
        QFETCH(qint64, receiptOffsetUsecs);
        QFETCH(bool, completes);
        const QString file = m_dir.filePath(QStringLiteral("main.cpp"));
        QVERIFY(TestSupport::writeFile(file, "old\n"));
        LocalTime::setClockForTesting([=] { return kRequestUsecs + receiptOffsetUsecs; });
        startWatching(PressedShortCutKeyPurpose::all);

        if (editorStyle)
            saveLikeAnEditor(file);
        else
            saveInPlace(file);
        QTRY_VERIFY(m_log.has(file, InotifyWatcher::Modify));

        QCOMPARE(RecordingSendActions::calls, completes ? QStringList{QStringLiteral("all ") + file} : QStringList());
        QCOMPARE(PendingShortcutRequest::current().timestamp.has_value(), !completes);
        if (editorStyle) {
            QVERIFY(m_log.has(file + QStringLiteral(".tmp"), InotifyWatcher::Move));
            QVERIFY(m_log.has(file, InotifyWatcher::Create));
        }
    }

    void onlySavesWaitForTheFirstConfig()
    {
        // The worker on this thread, so that what it has read is known exactly.
        InotifyWatcher worker;
        worker.start();
        worker.postMessage(WatcherMessage::watch({m_dir.path()}));
        EventLog log;
        log.follow(&worker);
        const QString before = m_dir.filePath(QStringLiteral("before.txt"));
        QVERIFY(TestSupport::writeFile(before, "x"));
        QTRY_VERIFY(log.has(before, InotifyWatcher::Create)); // the tree follows from the start
        QVERIFY(QFile::remove(before));
        QTRY_VERIFY(log.has(before, InotifyWatcher::Delete));
        QVERIFY(!log.has(before, InotifyWatcher::Modify)); // no request could use it

        worker.postMessage(WatcherMessage::config(kRequestUsecs * 1000));
        const QString after = m_dir.filePath(QStringLiteral("after.txt"));
        QVERIFY(TestSupport::writeFile(after, "x"));
        QTRY_VERIFY(log.has(after, InotifyWatcher::Modify));
    }

    // Links are followed where the tree lists them, and events come under the project's own path.
    void foldersAreWatchedThroughLinks_data()
    {
        QTest::addColumn<QStringList>("folders"); // made first
        QTest::addColumn<QStringList>("links");   // "link=target", made before watching
        QTest::addColumn<QStringList>("later");   // "link=target", made while watching
        QTest::addColumn<QString>("root");        // what the workspace names
        QTest::addColumn<QString>("written");     // the file written, by its real path
        QTest::addColumn<QString>("reported");    // as the watcher reports it
        QTest::newRow("plain folder") << QStringList{"proj"} << QStringList() << QStringList() << "proj"
                                      << "proj/a.txt"
                                      << "proj/a.txt";
        QTest::newRow("linked root") << QStringList{"real"} << QStringList{"proj=real"} << QStringList() << "proj"
                                     << "real/a.txt"
                                     << "proj/a.txt";
        QTest::newRow("linked sub-folder")
            << QStringList{"proj", "outside/deep"} << QStringList{"proj/lib=outside"} << QStringList() << "proj"
            << "outside/deep/b.txt"
            << "proj/lib/deep/b.txt";
        QTest::newRow("link back up: a loop")
            << QStringList{"proj/sub"} << QStringList{"proj/sub/up=proj"} << QStringList() << "proj"
            << "proj/sub/c.txt"
            << "proj/sub/c.txt";
        QTest::newRow("linked sub-folder made later")
            << QStringList{"proj", "outside"} << QStringList() << QStringList{"proj/lib=outside"} << "proj"
            << "outside/d.txt"
            << "proj/lib/d.txt";
    }
    void foldersAreWatchedThroughLinks()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, links);
        QFETCH(QStringList, later);
        QFETCH(QString, root);
        QFETCH(QString, written);
        QFETCH(QString, reported);
        QTemporaryDir dir;
        const auto at = [&dir](const QString &relative) { return dir.filePath(relative); };
        const auto link = [&](const QString &spec) {
            const QStringList parts = spec.split(QLatin1Char('='));
            QVERIFY(QFile::link(at(parts.at(1)), at(parts.at(0))));
        };
        for (const QString &folder : folders)
            QVERIFY(QDir().mkpath(at(folder)));
        for (const QString &spec : links)
            link(spec);

        InotifyWatcher worker;
        worker.start();
        worker.postMessage(WatcherMessage::config(kRequestUsecs * 1000));
        QSignalSpy failed(&worker, &InotifyWatcher::failed);
        worker.postMessage(WatcherMessage::watch({at(root)}));
        EventLog log;
        log.follow(&worker);
        for (const QString &spec : later) {
            link(spec);
            QTRY_VERIFY(log.has(at(spec.section(QLatin1Char('='), 0, 0)), InotifyWatcher::Create));
        }

        QVERIFY(TestSupport::writeFile(at(written), "x"));
        QTRY_VERIFY(log.has(at(reported), InotifyWatcher::Modify));
        QVERIFY(QFile::remove(at(written)));
        QTRY_VERIFY(log.has(at(reported), InotifyWatcher::Delete));
        // Each folder once, under one path: a loop gives no second report.
        QTest::qWait(100);
        QCOMPARE(std::count_if(log.events.cbegin(), log.events.cend(),
                               [](const auto &e) { return e.second == InotifyWatcher::Modify; }),
                 1);
        QVERIFY(failed.isEmpty());
    }

    void newFoldersAreWatchedAsTheyAppear()
    {
        LocalTime::setClockForTesting([] { return kRequestUsecs + 60'000'000; }); // no request completes
        startWatching(PressedShortCutKeyPurpose::all);
        const QString folder = m_dir.filePath(QStringLiteral("new"));
        QVERIFY(QDir().mkdir(folder));
        QTRY_VERIFY(m_log.has(folder, InotifyWatcher::Create));
        const QString file = folder + QStringLiteral("/inside.txt");
        QVERIFY(TestSupport::writeFile(file, "x"));
        QTRY_VERIFY(m_log.has(file, InotifyWatcher::Modify));
        QVERIFY(QFile::remove(file));
        QTRY_VERIFY(m_log.has(file, InotifyWatcher::Delete));
    }

    void aFailedWorkerIsReplacedAndToldOfThePendingRequest()
    {
        LocalTime::setClockForTesting([] { return kRequestUsecs; });
        startWatching(PressedShortCutKeyPurpose::none);
        m_watcher->setRestartDelay(50);
        m_watcher->startPendingShortcutRequest(PressedShortCutKeyPurpose::selectedAndAll, kRequestUsecs * 1000);

        InotifyWatcher *old = m_watcher->worker();
        QSignalSpy watching(m_watcher.get(), &DriveWatcher::watching);
        QMetaObject::invokeMethod(old, [old] {
            emit old->failed(QStringLiteral("gone"));
            emit old->failed(QStringLiteral("gone again"));
        });
        QVERIFY(watching.wait(30000));
        QVERIFY(!watching.wait(300)); // one restart for both reports
        QVERIFY(m_watcher->worker() && m_watcher->worker() != old);

        const QString file = m_dir.filePath(QStringLiteral("later.cpp"));
        QVERIFY(TestSupport::writeFile(file, "x"));
        QTRY_COMPARE(RecordingSendActions::calls, QStringList{QStringLiteral("selected ") + file});
    }

    void treeEventsRelistTheFolder()
    {
        const QString project = m_dir.filePath(QStringLiteral("proj"));
        QDir().mkpath(project);
        writeActiveWorkspace({project});
        DriveWatcher watcher(m_send);
        ProjectsPanelState state(watcher);
        state.init();
        ProjectTreeModel *tree = state.treeModel();
        expandListed(tree, project);

        const QString file = project + QStringLiteral("/new.txt");
        QVERIFY(TestSupport::writeFile(file, "x"));
        watcher.handleWatcherEvent({file, 1});
        QTRY_VERIFY(tree->hasFileRow(file));
        QVERIFY(QFile::remove(file));
        watcher.handleWatcherEvent({file, 4});
        QTRY_VERIFY(!tree->hasFileRow(file));
    }

    void theTreeFollowsTheDiskWithoutAnyHotkey()
    {
        const QString project = m_dir.filePath(QStringLiteral("follow"));
        QDir().mkpath(project + QStringLiteral("/src"));
        QVERIFY(TestSupport::writeFile(project + QStringLiteral("/src/old.txt"), "x"));
        writeActiveWorkspace({project});
        DriveWatcher driveWatcher(m_send);
        ProjectsPanelState state(driveWatcher);
        state.init();
        DriveWatcher *watcher = &driveWatcher;
        QSignalSpy watching(watcher, &DriveWatcher::watching);
        watcher->startDriveWatcher();
        QVERIFY(watching.wait(30000));
        QCOMPARE(watching.last().first().toStringList(), QStringList{project});
        QVERIFY(!PendingShortcutRequest::current().timestamp);

        ProjectTreeModel *tree = state.treeModel();
        tree->setFolderExpanded(tree->indexForPath(project), true);
        QTRY_VERIFY(tree->hasFolderRow(project + QStringLiteral("/src")));
        tree->setFolderExpanded(tree->indexForPath(project + QStringLiteral("/src")), true);
        QTRY_VERIFY(tree->hasFileRow(project + QStringLiteral("/src/old.txt")));

        // Written the way an applied answer writes: atomically, through the file operations.
        const QString created = project + QStringLiteral("/src/answer.cpp");
        QObject context;
        ApplyUi ui;
        FileOperations::upsertFile(ui, &context, created, QStringLiteral("int main() {}\n"),
                                   WriteScope::within({project}));
        QTRY_VERIFY(tree->hasFileRow(created));

        // Another program deletes and renames.
        QVERIFY(QFile::rename(project + QStringLiteral("/src/old.txt"), project + QStringLiteral("/moved.txt")));
        QTRY_VERIFY(!tree->hasFileRow(project + QStringLiteral("/src/old.txt")));
        QTRY_VERIFY(tree->hasFileRow(project + QStringLiteral("/moved.txt")));
        QVERIFY(QFile::remove(created));
        QTRY_VERIFY(!tree->hasFileRow(created));
    }

    // With the system's watch limit reached the user is told once, the folders are read again as
    // they are shown, and the watches are tried again on the project's next change.
    void aWatchLimitIsToldOnceAndRetried()
    {
        const QString project = m_dir.filePath(QStringLiteral("limited"));
        for (const char *sub : {"/a", "/b", "/c"})
            QVERIFY(QDir().mkpath(project + QLatin1String(sub)));
        writeActiveWorkspace({project});
        DriveWatcher watcher(m_send);
        ProjectsPanelState state(watcher);
        state.init();
        ProjectTreeModel *tree = state.treeModel();
        expandListed(tree, project);
        // Listed before the change below, so only a second listing can show it.
        expandListed(tree, project + "/c");

        InotifyWatcher::setWatchLimitForTesting(2); // the project and one folder in it
        QSignalSpy told(&watcher, &DriveWatcher::cannotFollow);
        QSignalSpy watching(&watcher, &DriveWatcher::watching);
        watcher.startDriveWatcher();
        QVERIFY(watching.wait(30000));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().first().toString(), project);

        // Unwatched: the change is seen when the folder is shown again.
        QVERIFY(TestSupport::writeFile(project + "/c/unseen.txt", "x"));
        QTest::qWait(300);
        QVERIFY(!tree->hasFileRow(project + "/c/unseen.txt"));
        tree->setFolderExpanded(tree->indexForPath(project + "/c"), false);
        tree->setFolderExpanded(tree->indexForPath(project + "/c"), true);
        QTRY_VERIFY(tree->hasFileRow(project + "/c/unseen.txt"));

        // A change while the limit still holds tries again, and says nothing new.
        QVERIFY(TestSupport::writeFile(project + "/first.txt", "x"));
        QTRY_VERIFY(tree->hasFileRow(project + "/first.txt"));
        QTest::qWait(InotifyWatcher::kRetryDelayMs + 300);
        QCOMPARE(told.size(), 1);

        // The limit is raised: the next change of the project brings every watch back.
        bool following = false;
        connect(watcher.worker(), &InotifyWatcher::followingAgain, &watcher, [&following] { following = true; });
        InotifyWatcher::setWatchLimitForTesting(-1);
        QVERIFY(TestSupport::writeFile(project + "/second.txt", "x"));
        QTRY_VERIFY_WITH_TIMEOUT(following, 30000);
        QVERIFY(TestSupport::writeFile(project + "/c/seen.txt", "x"));
        QTRY_VERIFY(tree->hasFileRow(project + "/c/seen.txt"));
        QCOMPARE(told.size(), 1);
    }

    // Nothing is seen while a project folder is away; once it is back and watched again, its tree is
    // read again, so a file made just after its return shows.
    void aProjectMovedAwayAndBackIsReadAgain()
    {
        const QString project = m_dir.filePath(QStringLiteral("roaming"));
        const QString away = m_dir.filePath(QStringLiteral("away"));
        QVERIFY(QDir().mkpath(project + "/src"));
        writeActiveWorkspace({project});
        DriveWatcher watcher(m_send);
        ProjectsPanelState state(watcher);
        state.init();
        QSignalSpy watching(&watcher, &DriveWatcher::watching);
        watcher.startDriveWatcher();
        QVERIFY(watching.wait(30000));
        ProjectTreeModel *tree = state.treeModel();
        tree->setFolderExpanded(tree->indexForPath(project), true);
        QTRY_VERIFY(tree->hasFolderRow(project + "/src"));
        tree->setFolderExpanded(tree->indexForPath(project + "/src"), true);
        bool rewatched = false;
        connect(watcher.worker(), &InotifyWatcher::rewatched, &watcher, [&rewatched] { rewatched = true; });

        QVERIFY(QFile::rename(project, away));
        QTest::qWait(200);
        QVERIFY(QFile::rename(away, project));
        QTest::qWait(200);
        QVERIFY(TestSupport::writeFile(project + "/src/after.txt", "x"));
        QTRY_VERIFY_WITH_TIMEOUT(rewatched, 30000);
        QTRY_VERIFY(tree->hasFileRow(project + "/src/after.txt"));
    }
};

QTEST_GUILESS_MAIN(TestDriveWatcher)
#include "tst_drivewatcher.moc"
