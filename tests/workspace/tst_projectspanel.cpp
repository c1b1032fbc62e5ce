#include "TestSupport.h"
#include "account/SignInStatus.h"
#include "send/SendActions.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/PathPickers.h"
#include "workspace/DefaultAppOpener.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/ui/FileTreeMenus.h"
#include "workspace/ui/ProjectFileTree.h"
#include "workspace/ui/ProjectTreeDelegate.h"
#include "workspace/ui/ProjectsPanel.h"

#include "shell/ui/Theme.h"
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

#include <QtTest>

namespace {

struct RecordingSendActions : SendActions
{
    static inline QStringList calls;
    void sendFileToChat(const QString &path, PressedShortCutKeyPurpose purpose) override
    {
        calls.append(QStringLiteral("file ") + QString::number(int(purpose)) + QLatin1Char(' ') + path);
    }
    void pastePathIntoChat(const QString &text) override { calls.append(QStringLiteral("path ") + text); }
    void sendFolderFilesToChat(const QString &folder) override { calls.append(QStringLiteral("files ") + folder); }
    void sendFolderStructureToChat(const QString &folder) override { calls.append(QStringLiteral("tree ") + folder); }
};

void writeWorkspaces(const QStringList &projects)
{
    Workspace w;
    w.datetimeID = QStringLiteral("2024-01-01T00:00:00.000");
    w.userCurrentlyUsingThisOne = true;
    w.label = QStringLiteral("Work");
    w.importedProjectFolderPaths = projects;
    OrderedJson top = OrderedJson::object();
    top["workspaces"] = OrderedJson::array({w.toJson()});
    QVERIFY(TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("workspaces.json")), JsonFile::dump(top)));
}

QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts.append(a->text());
    return texts;
}

} // namespace

class TestProjectsPanel : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    RecordingSendActions m_send;
    DriveWatcher m_watcher{m_send};
    std::unique_ptr<ProjectsPanel> m_panel;

    QString makeProject(const QString &name, const QStringList &files = {})
    {
        const QString root = m_dir.filePath(name);
        QDir().mkpath(root);
        for (const QString &f : files)
            TestSupport::writeFile(root + QLatin1Char('/') + f, "x");
        return root;
    }

    ProjectsPanel *showPanel(const QStringList &projects, PathPickers pickers = {})
    {
        writeWorkspaces(projects);
        m_panel = std::make_unique<ProjectsPanel>(m_watcher, m_send, std::move(pickers), 320, 600);
        m_panel->resize(320, 600);
        m_panel->show();
        [&] { QTRY_VERIFY(!m_panel->state()->loading()); }();
        return m_panel.get();
    }

    ProjectTreeModel *model() const { return m_panel->state()->treeModel(); }

    // Clicks a row's icon or name.
    void click(const QString &path, Qt::MouseButton button, bool onIcon)
    {
        ProjectFileTree *tree = m_panel->fileTree();
        const QModelIndex index = model()->indexForPath(path);
        QVERIFY(index.isValid());
        tree->scrollTo(index);
        const auto layout = ProjectTreeDelegate::layoutFor(tree->visualRect(index), index);
        QTest::mouseClick(tree->viewport(), button, {}, (onIcon ? layout.icon : layout.name).center());
    }

    void expand(const QString &folder)
    {
        model()->setFolderExpanded(model()->indexForPath(folder), true);
        QTRY_VERIFY(m_panel->fileTree()->isExpanded(model()->indexForPath(folder)));
        QTRY_VERIFY(model()->rowCount(model()->indexForPath(folder)) > 0);
    }

private slots:
    void init()
    {
        TestSupport::clearDataFolder();
        RecordingSendActions::calls.clear();
        setSignInStatus(201);
    }
    void cleanup() { m_panel.reset(); }

    void headerFollowsTheWorkspace()
    {
        showPanel({});
        QVERIFY(GlobalKeys::state<ProjectsPanel>(GlobalKeys::projectsPanel) == m_panel.get());
        QVERIFY(m_panel->findChild<QLabel *>(QStringLiteral("noProjectsLabel"))->isVisible());
        QVERIFY(!m_panel->findChild<QToolButton *>(QStringLiteral("reorderButton")));

        m_panel->addProjectFolderAt(makeProject(QStringLiteral("one")));
        QVERIFY(m_panel->fileTree()->isVisible());
        QVERIFY(!m_panel->findChild<QToolButton *>(QStringLiteral("reorderButton")));
        m_panel->addProjectFolderAt(makeProject(QStringLiteral("two")));
        QVERIFY(m_panel->findChild<QToolButton *>(QStringLiteral("reorderButton")));
        QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("workspaceLabel"))->text(), QStringLiteral("Work"));
        QCOMPARE(model()->rowCount(), 2);
    }

    // "Add Folder" opens the folder picker over the panel; the folder picked becomes a project.
    void addFolderPicksAProject()
    {
        const QString picked = makeProject(QStringLiteral("picked"), {QStringLiteral("a.txt")});
        QWidget *pickerParent = nullptr;
        PathPickers fake;
        fake.pickFolder = [&](QWidget *parent, PathPickers::FolderPicked onPicked) {
            pickerParent = parent;
            onPicked(picked);
        };
        showPanel({}, fake);
        QTest::mouseClick(m_panel->findChild<QToolButton *>(QStringLiteral("addFolderButton")), Qt::LeftButton);
        QCOMPARE(pickerParent, m_panel.get());
        QTRY_COMPARE(model()->rowCount(), 1);
        QVERIFY(model()->indexForPath(picked).isValid());
        QVERIFY(m_panel->fileTree()->isVisible());
    }

    void deleteAsksFirst()
    {
        const QString one = makeProject(QStringLiteral("one"));
        showPanel({one});
        for (const char *answer : {"cancelButton", "deleteButton"}) {
            m_panel->deleteProject(one);
            auto *dialog = m_panel->findChild<QDialog *>(QStringLiteral("confirmDeleteProject"));
            QVERIFY(dialog);
            dialog->findChild<QPushButton *>(QString::fromLatin1(answer))->click();
            QTRY_VERIFY(!m_panel->findChild<QDialog *>(QStringLiteral("confirmDeleteProject")));
        }
        QVERIFY(m_panel->state()->activeWorkspace()->importedProjectFolderPaths.isEmpty());
        QCOMPARE(model()->rowCount(), 0);
    }

    void menusListTheirEntriesInOrder()
    {
        const QString p = makeProject(QStringLiteral("p"), {QStringLiteral("sub/x.txt"), QStringLiteral("a.txt")});
        showPanel({p});
        expand(p);
        const auto rightClickMenu = [&](const QString &path) {
            click(path, Qt::RightButton, false);
            auto *menu = m_panel->fileTree()->findChild<QMenu *>();
            return menu;
        };
        QMenu *fileMenu = rightClickMenu(p + QStringLiteral("/a.txt"));
        QVERIFY(fileMenu);
        QCOMPARE(actionTexts(fileMenu), (QStringList{QStringLiteral("Paste File Content (Left click the file icon)"),
                                                     QStringLiteral("Paste File Path (Right click the file icon)"),
                                                     QStringLiteral("Open (Left click the filename)")}));
        fileMenu->actions().at(1)->trigger();
        QCOMPARE(RecordingSendActions::calls, QStringList{QStringLiteral("path ") + p + QStringLiteral("/a.txt")});
        fileMenu->close();
        QTRY_VERIFY(!m_panel->fileTree()->findChild<QMenu *>());

        const QStringList folderEntries{QStringLiteral("Paste All Files Content to AI Chatroom"),
                                        QStringLiteral("Paste Directory Structure to AI Chatroom"),
                                        QStringLiteral("Paste Folder Path")};
        QMenu *subMenu = rightClickMenu(p + QStringLiteral("/sub"));
        QCOMPARE(actionTexts(subMenu), folderEntries);
        subMenu->close();
        QTRY_VERIFY(!m_panel->fileTree()->findChild<QMenu *>());
        QMenu *projectMenu = rightClickMenu(p);
        QCOMPARE(actionTexts(projectMenu), folderEntries + QStringList{QStringLiteral("Delete Project")});
        projectMenu->actions().at(2)->trigger();
        QCOMPARE(RecordingSendActions::calls.last(), QStringLiteral("path ") + p);
        projectMenu->close();
    }

    void theTreeWorksFromTheKeyboard()
    {
        const QString p = makeProject(QStringLiteral("p"), {QStringLiteral("sub/x.txt"), QStringLiteral("a.txt")});
        showPanel({p});
        ProjectFileTree *tree = m_panel->fileTree();
        tree->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tree->hasFocus());
        QCOMPARE(tree->currentIndex(), model()->indexForPath(p));
        const auto expanded = [this](const QString &path) {
            return model()->indexForPath(path).data(ProjectTreeModel::ExpandedRole).toBool();
        };
        QTest::keyClick(tree, Qt::Key_Right);
        QTRY_VERIFY(expanded(p));
        QTRY_VERIFY(model()->rowCount(model()->indexForPath(p)) == 2);
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(tree->currentIndex(), model()->indexForPath(p + QStringLiteral("/sub")));
        QTest::keyClick(tree, Qt::Key_Return);
        QTRY_VERIFY(expanded(p + QStringLiteral("/sub")));
        QTest::keyClick(tree, Qt::Key_Left);
        QTRY_VERIFY(!expanded(p + QStringLiteral("/sub")));
        QTest::keyClick(tree, Qt::Key_Down);
        QCOMPARE(tree->currentIndex(), model()->indexForPath(p + QStringLiteral("/a.txt")));

        // The menu key opens the current row's menu.
        QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(1, 1));
        QApplication::sendEvent(tree, &menuKey);
        auto *menu = tree->findChild<QMenu *>();
        QVERIFY(menu);
        QCOMPARE(actionTexts(menu).value(2), QStringLiteral("Open (Left click the filename)"));
        menu->close();
    }

    // Right to left, a row is mirrored: its chevron or icon at the right, the name to its left, and
    // a child row starts one step further from the right edge than its folder.
    void rightToLeftRowsAreMirrored()
    {
        const QString p = makeProject(QStringLiteral("p"), {QStringLiteral("sub/x.txt")});
        showPanel({p});
        m_panel->setLayoutDirection(Qt::RightToLeft);
        expand(p);
        expand(p + QStringLiteral("/sub"));
        ProjectFileTree *tree = m_panel->fileTree();
        const auto layoutOf = [&](const QString &path) {
            const QModelIndex index = model()->indexForPath(path);
            return ProjectTreeDelegate::layoutFor(tree->visualRect(index), index, Qt::RightToLeft);
        };
        const auto root = layoutOf(p), sub = layoutOf(p + QStringLiteral("/sub")),
                   file = layoutOf(p + QStringLiteral("/sub/x.txt"));
        for (const auto &row : {root, sub, file})
            QVERIFY(row.name.right() < row.icon.left());
        QVERIFY(root.icon.right() > tree->viewport()->width() / 2);
        QVERIFY(sub.icon.right() <= root.icon.right() - tree->indentation());
        QVERIFY(file.icon.right() < sub.icon.right());
        QModelIndex hit;
        QCOMPARE(tree->hitAt(file.icon.center(), &hit), ProjectFileTree::Hit::FileIcon);
        QCOMPARE(hit, model()->indexForPath(p + QStringLiteral("/sub/x.txt")));
        QCOMPARE(tree->hitAt(file.name.center()), ProjectFileTree::Hit::FileName);
    }

    // In a panel narrower than the name, right to left, the name starts whole and is cut at its
    // end with an ellipsis, not clipped at the panel's edge.
    void narrowRightToLeftNamesAreCutAtTheirEnd()
    {
        const QString p = makeProject(QStringLiteral("projectAlphaWithALongName"), {QStringLiteral("x.txt")});
        showPanel({p});
        m_panel->setLayoutDirection(Qt::RightToLeft);
        m_panel->resize(70, 600);
        ProjectFileTree *tree = m_panel->fileTree();
        QTRY_COMPARE(tree->width(), 70);
        QTest::qWait(100);
        const QRect row = tree->visualRect(model()->indexForPath(p));
        const QImage shown = tree->viewport()->grab().toImage();
        const QColor text = Theme::current().textColor;
        // Nothing of the text touches the viewport's far edge: what is seen ends in "…".
        int atEdge = 0;
        for (int y = row.top(); y <= row.bottom(); ++y) {
            for (int x = 0; x < 2; ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (qAbs(c.lightness() - text.lightness()) < 60 && c.lightness() > 100)
                    ++atEdge;
            }
        }
        QCOMPARE(atEdge, 0);
    }

    void folderChoicesNeedASignIn_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("call");
        QTest::newRow("fileContents") << QStringLiteral("fileContents") << QStringLiteral("files /p");
        QTest::newRow("directoryTree") << QStringLiteral("directoryTree") << QStringLiteral("tree /p");
        QTest::newRow("pasteFolderPath") << QStringLiteral("pasteFolderPath") << QStringLiteral("path /p");
    }
    void folderChoicesNeedASignIn()
    {
        QFETCH(QString, value);
        QFETCH(QString, call);
        const FileTreeMenus menus(m_send);
        setSignInStatus(0);
        menus.handleFolderMenuChoice(value, QStringLiteral("/p"));
        QVERIFY(RecordingSendActions::calls.isEmpty());
        setSignInStatus(201);
        menus.handleFolderMenuChoice(value, QStringLiteral("/p"));
        QCOMPARE(RecordingSendActions::calls, QStringList{call});
    }

    void iconAndNameClicksWhileSignedOut()
    {
        setSignInStatus(0);
        const QString p = makeProject(QStringLiteral("p"), {QStringLiteral("a.txt")});
        showPanel({p});
        expand(p);
        const QString file = p + QStringLiteral("/a.txt");

        click(file, Qt::LeftButton, true);
        QVERIFY(m_panel->fileTree()->iconRotation(file) <= 0.0); // turning counter-clockwise
        click(file, Qt::LeftButton, true);                       // a second click restarts the spin and sends again
        click(file, Qt::RightButton, true);
        const QString all = QString::number(int(PressedShortCutKeyPurpose::all));
        QCOMPARE(RecordingSendActions::calls, (QStringList{QStringLiteral("file ") + all + QLatin1Char(' ') + file,
                                                           QStringLiteral("file ") + all + QLatin1Char(' ') + file,
                                                           QStringLiteral("path ") + file}));

        const QString record = m_dir.filePath(QStringLiteral("opened"));
        const QString opener = m_dir.filePath(QStringLiteral("opener"));
        TestSupport::writeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + QFile::encodeName(record) + "\"\n");
        QFile(opener).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        DefaultAppOpener::setProgramForTesting(opener);
        click(file, Qt::LeftButton, false);
        QTRY_COMPARE(TestSupport::readFile(record), QFile::encodeName(file));
        DefaultAppOpener::setProgramForTesting({});
    }

    void italicsOnlyOutsideMonitoredFolders()
    {
        const QString p = makeProject(QStringLiteral("p"), {QStringLiteral("b.txt")});
        const QString p2 = makeProject(QStringLiteral("p2"), {QStringLiteral("a.txt")});
        ProjectTreeModel tree;
        auto w = std::make_shared<Workspace>();
        w->monitoredFolderPaths = {p};
        tree.setWorkspace(w);
        tree.setProjectFolders({p, p2});
        tree.setFolderExpanded(tree.indexForPath(p), true);
        tree.setFolderExpanded(tree.indexForPath(p2), true);
        QTRY_VERIFY(tree.hasFileRow(p + QStringLiteral("/b.txt")) && tree.hasFileRow(p2 + QStringLiteral("/a.txt")));
        QVERIFY(ProjectTreeDelegate::fontFor(tree.indexForPath(p2 + QStringLiteral("/a.txt"))).italic());
        QVERIFY(ProjectTreeDelegate::fontFor(tree.indexForPath(p2)).italic());
        QVERIFY(!ProjectTreeDelegate::fontFor(tree.indexForPath(p + QStringLiteral("/b.txt"))).italic());
    }

    void revealOpensThreeLevelsAndScrollsToTheFile()
    {
        // Two hundred folders above the file's own keep it out of view until the tree scrolls.
        QStringList files;
        for (int i = 0; i < 200; ++i)
            files.append(QStringLiteral("a%1/x.txt").arg(i, 3, 10, QLatin1Char('0')));
        files.append(QStringLiteral("l1/l2/l3/target.txt"));
        const QString p = makeProject(QStringLiteral("p"), files);
        showPanel({p});
        const QString target = p + QStringLiteral("/l1/l2/l3/target.txt");
        m_panel->fileTree()->revealFileInTree(target);

        QTRY_VERIFY(model()->indexForPath(target).isValid());
        ProjectFileTree *tree = m_panel->fileTree();
        for (const QString &folder :
             QStringList{p, p + QStringLiteral("/l1"), p + QStringLiteral("/l1/l2"), p + QStringLiteral("/l1/l2/l3")})
            QVERIFY2(tree->isExpanded(model()->indexForPath(folder)), qPrintable(folder));
        QTRY_VERIFY(model()->revealTargetPath().isEmpty()); // scrolled
        const QRect row = tree->visualRect(model()->indexForPath(target));
        QVERIFY(tree->viewport()->rect().contains(row));
        QVERIFY(tree->verticalScrollBar()->value() > 0);
        QVERIFY(model()->indexForPath(target).data(ProjectTreeModel::HighlightRole).toBool());
    }

    void listingTwentyThousandFilesKeepsTheWindowResponsive()
    {
        const QString p = makeProject(QStringLiteral("big"));
        for (int i = 0; i < 20000; ++i) {
            QFile f(p + QStringLiteral("/f%1.txt").arg(i));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        showPanel({p});
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        ticker.start(0);

        const QModelIndex root = model()->indexForPath(p);
        click(p, Qt::LeftButton, false);
        QCOMPARE(model()->rowCount(root), 0); // listed off this thread: nothing yet
        QTRY_COMPARE_WITH_TIMEOUT(model()->rowCount(root), 20000, 30000);
        QVERIFY(ticks > 0); // the event loop kept turning while the folder was listed
        QVERIFY(m_panel->fileTree()->isExpanded(root));
    }
};

QTEST_MAIN(TestProjectsPanel)
#include "tst_projectspanel.moc"
