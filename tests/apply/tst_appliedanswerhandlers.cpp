#include "FakeApplyUi.h"
#include "TestSupport.h"
#include "account/SignInStatus.h"
#include "apply/ActionHistory.h"
#include "apply/AppliedAnswerHandlers.h"
#include "workspace/WorkspaceStore.h"

#include <QTemporaryDir>
#include <QtTest>

// The page's save button names a path; outside the user's projects the user decides.
class TestAppliedAnswerHandlers : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QObject m_page;

private slots:
    void initTestCase()
    {
        setSignInStatus(201);
        auto workspace = std::make_shared<Workspace>();
        workspace->userCurrentlyUsingThisOne = true;
        workspace->importedProjectFolderPaths = {m_dir.filePath(QStringLiteral("project"))};
        WorkspaceStore::userWorkspaces() = {workspace};
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("project"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(
            QFile::link(m_dir.filePath(QStringLiteral("elsewhere")), m_dir.filePath(QStringLiteral("project/out"))));
    }

    void saves_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("written");
        QTest::newRow("inside a project") << "project/a.txt" << false << false << true;
        QTest::newRow("outside, declined") << "elsewhere/b.txt" << true << false << false;
        QTest::newRow("outside, confirmed") << "elsewhere/c.txt" << true << true << true;
        QTest::newRow("sibling with a common prefix") << "project2/d.txt" << true << false << false;
        QTest::newRow("through a link to elsewhere") << "project/out/e.txt" << true << false << false;
    }
    void saves()
    {
        QFETCH(QString, relative);
        QFETCH(bool, asked);
        QFETCH(bool, confirm);
        QFETCH(bool, written);
        ActionHistory::resetForTesting();
        FakeApplyUi ui;
        ui.confirmAnswer = confirm;
        AppliedAnswerHandlers handlers(ui);
        const QString path = m_dir.filePath(relative);
        QFuture<void> done = handlers.saveBlockFromPage(AnswerTab{3, {}, {}, &m_page},
                                                        AnswerCodeBlock{path, QStringLiteral("new\n"), {}});
        QTRY_VERIFY(done.isFinished());
        QCOMPARE(ui.questions.size(), asked ? 1 : 0);
        if (asked)
            QVERIFY(ui.questions.first().contains(path));
        QTRY_COMPARE(QFileInfo::exists(path), written);
    }

    void refusedPathIsShown()
    {
        FakeApplyUi ui;
        AppliedAnswerHandlers handlers(ui);
        handlers.refuseBlockPath(QStringLiteral("/p/../x"), QStringLiteral("the path is not a plain absolute path"));
        QCOMPARE(ui.snackBars,
                 QStringList{QStringLiteral("/p/../x cannot be written: the path is not a plain absolute path")});
    }
};

QTEST_GUILESS_MAIN(TestAppliedAnswerHandlers)
#include "tst_appliedanswerhandlers.moc"
