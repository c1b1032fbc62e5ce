#include "TestSupport.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ProjectConsoleProcesses.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/WorkspaceStore.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray workspacesJson(const QStringList &projects, const QStringList &monitoredFiles = {})
{
    auto w = std::make_shared<Workspace>();
    w->datetimeID = QStringLiteral("2024-01-01T00:00:00.000");
    w->userCurrentlyUsingThisOne = true;
    w->label = QStringLiteral("Mine");
    w->importedProjectFolderPaths = projects;
    w->monitoredFilePaths = monitoredFiles;
    OrderedJson top = OrderedJson::object();
    top["workspaces"] = OrderedJson::array({w->toJson()});
    return JsonFile::dump(top);
}

} // namespace

class TestProjectsPanelState : public QObject
{
    Q_OBJECT
private slots:
    void init() { TestSupport::clearDataFolder(); }

    void nestedProjects_data()
    {
        QTest::addColumn<QString>("candidate");
        QTest::addColumn<QString>("nested");
        QTest::newRow("inside") << QStringLiteral("/w/app/src") << QStringLiteral("/w/app");
        QTest::newRow("around") << QStringLiteral("/w") << QStringLiteral("/w/app");
        QTest::newRow("sharing a prefix") << QStringLiteral("/w/app2") << QString();
        QTest::newRow("elsewhere") << QStringLiteral("/x") << QString();
    }
    void nestedProjects()
    {
        QFETCH(QString, candidate);
        QFETCH(QString, nested);
        const QStringList projects{QStringLiteral("/v"), QStringLiteral("/w/app")};
        QCOMPARE(ProjectsPanelState::findNestedProject(candidate, projects).value_or(QString()), nested);
    }

    void addingChecksAndMessages()
    {
        QTemporaryDir dir;
        const QString w = dir.path();
        const QString app = w + QStringLiteral("/app");
        QDir().mkpath(app + QStringLiteral("/src"));
        QDir().mkpath(w + QStringLiteral("/app2"));
        QVERIFY(
            TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("workspaces.json")), workspacesJson({app})));
        ProjectsPanelState state(m_watcher);
        state.init();
        QCOMPARE(state.activeWorkspace()->label, QStringLiteral("Mine"));

        const auto again = state.addProjectFolder(app);
        QVERIFY(!again.added);
        QCOMPARE(again.message, QStringLiteral("This folder has already been added as a project."));
        const QString nestedMessage =
            QStringLiteral("The descendant relationship is detected with previous monitor folder: ") + app;
        for (const QString &refused : QStringList{app + QStringLiteral("/src"), w}) {
            const auto result = state.addProjectFolder(refused);
            QVERIFY(!result.added);
            QCOMPARE(result.title, QStringLiteral("Error"));
            QCOMPARE(result.message, nestedMessage);
        }
        QCOMPARE(state.activeWorkspace()->importedProjectFolderPaths, QStringList{app});

        QVERIFY(state.addProjectFolder(w + QStringLiteral("/app2")).added);
        const QStringList both{app, w + QStringLiteral("/app2")};
        QCOMPARE(state.activeWorkspace()->importedProjectFolderPaths, both);
        QCOMPARE(state.activeWorkspace()->monitoredFolderPaths, both);
        QCOMPARE(state.treeModel()->rowCount(), 2);
        WorkspaceStore::loadWorkspaces();
        QCOMPARE(WorkspaceStore::activeWorkspace()->importedProjectFolderPaths, both);
    }

    void initDropsWhatNoLongerExists()
    {
        QTemporaryDir dir;
        const QString kept = dir.path() + QStringLiteral("/kept");
        const QString file = kept + QStringLiteral("/f.txt");
        QDir().mkpath(kept);
        QVERIFY(TestSupport::writeFile(file, "x"));
        const QString gone = dir.path() + QStringLiteral("/gone");
        QVERIFY(TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("workspaces.json")),
                                       workspacesJson({gone, kept}, {QString(), file, gone + QStringLiteral("/x")})));
        ProjectsPanelState state(m_watcher);
        state.init();
        WorkspaceStore::loadWorkspaces();
        const WorkspacePtr saved = WorkspaceStore::activeWorkspace();
        QCOMPARE(saved->importedProjectFolderPaths, QStringList{kept});
        QCOMPARE(saved->monitoredFilePaths, QStringList{}); // the file lies under a monitored project now
        QCOMPARE(saved->monitoredFolderPaths, QStringList{kept});
    }

    void deletingAProjectEndsEveryConsoleProcessOfIt()
    {
        QTemporaryDir dir;
        const QString app = dir.path() + QStringLiteral("/app");
        const QString app2 = dir.path() + QStringLiteral("/app2");
        QDir().mkpath(app);
        QDir().mkpath(app2);
        QVERIFY(TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("workspaces.json")),
                                       workspacesJson({app, app2})));
        ProjectsPanelState state(m_watcher);
        state.init();
        // A workspace switch back to the same workspace starts a second shell per project.
        state.reloadActiveWorkspace();
        QTRY_VERIFY(!state.loading());
        QTRY_COMPARE(ProjectConsoleProcesses::processesFor(app).size(), 2);
        const QList<QProcess *> shells = ProjectConsoleProcesses::processesFor(app);
        QVERIFY(shells.first()->waitForStarted());
        QCOMPARE(shells.first()->workingDirectory(), app);

        state.deleteProject(app);
        QTRY_VERIFY(ProjectConsoleProcesses::processesFor(app).isEmpty());
        QCOMPARE(ProjectConsoleProcesses::processesFor(app2).size(), 2);
        QCOMPARE(state.activeWorkspace()->importedProjectFolderPaths, QStringList{app2});
        QCOMPARE(state.activeWorkspace()->monitoredFolderPaths, QStringList{app2});
        QVERIFY(!state.treeModel()->hasFolderRow(app));
        QVERIFY(state.treeModel()->hasFolderRow(app2));
    }

    // Shells start in later turns, never while the panel loads; each project gets one, and one
    // removed before its turn never starts.
    void consoleProcessesStartInTurnsOnePerProject()
    {
        QTemporaryDir dir;
        QStringList projects;
        for (int i = 0; i < 40; ++i) {
            projects.append(dir.path() + QStringLiteral("/p") + QString::number(i));
            QDir().mkpath(projects.last());
        }
        QVERIFY(
            TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("workspaces.json")), workspacesJson(projects)));
        ProjectsPanelState state(m_watcher);
        state.init();
        QCOMPARE(ProjectConsoleProcesses::waitingCount(), projects.size());
        const QString removed = projects.takeLast();
        state.deleteProject(removed);
        QTRY_COMPARE(ProjectConsoleProcesses::waitingCount(), 0);
        for (const QString &project : std::as_const(projects))
            QTRY_COMPARE(ProjectConsoleProcesses::processesFor(project).size(), 1);
        QVERIFY(ProjectConsoleProcesses::processesFor(removed).isEmpty());
        QCOMPARE(ProjectConsoleProcesses::processesFor(projects.first()).first()->workingDirectory(), projects.first());
    }

    void disposalEndsEveryConsoleProcess()
    {
        QTemporaryDir dir;
        QVERIFY(TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("workspaces.json")),
                                       workspacesJson({dir.path()})));
        {
            ProjectsPanelState state(m_watcher);
            state.init();
            QTRY_COMPARE(ProjectConsoleProcesses::processesFor(dir.path()).size(), 1);
        }
        QTRY_VERIFY(ProjectConsoleProcesses::processesFor(dir.path()).isEmpty());
    }

    void noActiveWorkspaceEndsLoadingWithoutOne()
    {
        QVERIFY(TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("workspaces.json")),
                                       "{\"workspaces\":[{\"label\":\"idle\"}]}"));
        ProjectsPanelState state(m_watcher);
        state.init();
        QVERIFY(!state.loading());
        QVERIFY(!state.activeWorkspace());
        QVERIFY(!state.addProjectFolder(QStringLiteral("/tmp")).added);
    }

private:
    SendActions m_send;
    DriveWatcher m_watcher{m_send}; // told the monitored folders; never started here
};

QTEST_GUILESS_MAIN(TestProjectsPanelState)
#include "tst_projectspanelstate.moc"
