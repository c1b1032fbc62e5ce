/*
 * Widget tests for the screens reached from the projects panel: project reordering, the workspace
 * editor, and the extension manager. Most cases write workspaces.json with writeWorkspaces, load
 * it through WorkspaceStore, and build the home page as showHome does: a ProjectsPanel inside a
 * plain widget pushed onto a Navigator. They then open a screen by clicking a panel button and
 * drive it with mouse, keys or its public methods. Results are checked on the navigator's top
 * page, on the panel's tree roots and state, and by reloading the store or the settings file, so
 * both what is shown and what was saved are covered. init empties the data folder and resets the
 * extension filter to its defaults before each case; cleanup drops the navigator.
 */
#include "TestSupport.h"
#include "backup/ui/BackupDialog.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ExtensionFilter.h"
#include "workspace/ProjectConsoleProcesses.h"
#include "workspace/ProjectTreeModel.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/WorkspaceStore.h"
#include "workspace/ui/EditWorkspacesScreen.h"
#include "workspace/ui/ExtensionManagerScreen.h"
#include "workspace/ui/ProjectOrderScreen.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// One workspace to write. Its projects become both its imported and its monitored folder lists.
struct Spec
{
    QString id;
    QString label;
    bool active = false;
    QStringList projects;
};

// Each Spec goes through Workspace::toJson into an array under "workspaces", so the test data uses
// the same format the store later reads.
void writeWorkspaces(const QList<Spec> &specs)
{
    OrderedJson list = OrderedJson::array();
    for (const Spec &s : specs) {
        Workspace w;
        w.datetimeID = s.id;
        w.label = s.label;
        w.userCurrentlyUsingThisOne = s.active;
        w.importedProjectFolderPaths = s.projects;
        w.monitoredFolderPaths = s.projects;
        list.push_back(w.toJson());
    }
    OrderedJson top = OrderedJson::object();
    top["workspaces"] = list;
    // The QVERIFY only returns from this helper; a failed write shows up later, when the store
    // finds no workspaces.
    QVERIFY(TestSupport::writeFile(TestSupport::dataPath(QStringLiteral("workspaces.json")), JsonFile::dump(top)));
}

QStringList labels(const QList<WorkspacePtr> &list)
{
    QStringList out;
    for (const WorkspacePtr &w : list)
        out.append(w->label);
    return out;
}

// The list as shown now (rebuilt lists go on the next turn of the loop).
QWidget *shownList(QWidget *screen, const char *name)
{
    // Pending deleteLater calls run first, so a replaced list widget is gone and findChild returns
    // the rebuilt one with that name rather than the stale one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return screen->findChild<QWidget *>(QString::fromLatin1(name));
}

// Collects the "entry" property of every frame named extensionChip, in findChildren order. With
// highlightedOnly, only chips whose "highlighted" property is true are collected.
QStringList chipEntries(QWidget *list, bool highlightedOnly = false)
{
    QStringList out;
    for (QFrame *chip : list->findChildren<QFrame *>(QStringLiteral("extensionChip")))
        if (!highlightedOnly || chip->property("highlighted").toBool())
            out.append(chip->property("entry").toString());
    return out;
}

} // namespace

class TestWorkspaceScreens : public QObject
{
    Q_OBJECT
private:
    SendActions m_send;
    // Members are built in declaration order, so m_send exists before m_watcher is constructed
    // with a reference to it.
    DriveWatcher m_watcher{m_send};
    // Holds the real project folders made by folder(). It lives as long as the test object, so the
    // same names are reused across cases.
    QTemporaryDir m_dir;
    std::unique_ptr<Navigator> m_nav;
    QWidget *m_home = nullptr;
    // Points into m_home's widget tree; cleanup resets it when the navigator goes.
    ProjectsPanel *m_panel = nullptr;

    QString folder(const QString &name)
    {
        // mkpath also succeeds when the folder already exists, so asking for the same name twice
        // returns the same existing path.
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // The home page with the projects panel, on a navigator, as the program shows it.
    void showHome(const QList<Spec> &specs)
    {
        writeWorkspaces(specs);
        // The store is loaded from the file before any widget exists, so the panel starts from
        // exactly what writeWorkspaces wrote.
        WorkspaceStore::loadWorkspaces();
        m_nav = std::make_unique<Navigator>();
        GlobalKeys::set(GlobalKeys::navigator, m_nav.get());
        m_home = new QWidget;
        auto *column = new QVBoxLayout(m_home);
        // The panel is given 360 by 600, inside a 400 by 600 navigator.
        m_panel = new ProjectsPanel(m_watcher, m_send, {}, 360, 600, m_home);
        column->addWidget(m_panel);
        m_nav->push(m_home);
        m_nav->resize(400, 600);
        m_nav->show();
        // Waits until the panel's state has finished loading, so its tree and active workspace are
        // ready for the test.
        QTRY_VERIFY(!m_panel->state()->loading());
    }

    template <typename T> T *openFromPanel(const char *button)
    {
        // Returns nullptr if the panel has no button with that name. Otherwise it clicks it and
        // casts the navigator's top page; qobject_cast also gives nullptr if the click pushed
        // another page type, so QVERIFY(screen) catches both cases.
        auto *b = m_panel->findChild<QToolButton *>(QString::fromLatin1(button));
        if (!b)
            return nullptr;
        b->click();
        return qobject_cast<T *>(m_nav->top());
    }

    QToolButton *tileButton(EditWorkspacesScreen *screen, const QString &id, const char *name)
    {
        // Only visible tiles are searched. Returning nullptr when none matches lets tests use
        // QTRY_VERIFY to wait for tiles to be built, or check that a tile has gone.
        for (QWidget *tile : screen->findChildren<QWidget *>(QStringLiteral("workspaceTile"))) {
            if (tile->isVisible() && tile->property("workspaceId").toString() == id)
                return tile->findChild<QToolButton *>(QString::fromLatin1(name));
        }
        return nullptr;
    }

    QDialog *dialog(QWidget *parent, const QString &name)
    {
        // Returns the first visible dialog with that object name, or nullptr once it has closed,
        // which tests poll to wait for the dialog to close.
        for (QDialog *d : parent->findChildren<QDialog *>(name)) {
            if (d->isVisible())
                return d;
        }
        return nullptr;
    }

    QStringList treeRoots() const
    {
        // The top-level rows of the tree model, read through PathRole, are the project folders in
        // the order the panel shows them.
        QStringList out;
        ProjectTreeModel *model = m_panel->state()->treeModel();
        for (int i = 0; i < model->rowCount(); ++i)
            out.append(model->index(i, 0).data(ProjectTreeModel::PathRole).toString());
        return out;
    }

private slots:
    void init()
    {
        // Each case starts with an empty data folder and the default extension settings in force.
        TestSupport::clearDataFolder();
        ExtensionFilter::apply(ExtensionSettings::defaults());
    }
    void cleanup()
    {
        // Destroying the navigator takes the pages pushed in the case with it, and m_panel is
        // cleared so it cannot point at a deleted panel.
        m_nav.reset();
        m_panel = nullptr;
    }

    void moveEntry_data()
    {
        // to is a slot between entries, counted before the move: with three entries, slot 3 is
        // after the last one. Example: moving 0 to 2 puts A before C, giving BAC.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("order");
        QTest::newRow("first below the last") << 0 << 3 << QStringLiteral("BCA");
        QTest::newRow("last to the top") << 2 << 0 << QStringLiteral("CAB");
        QTest::newRow("first below the second") << 0 << 2 << QStringLiteral("BAC");
        // Slots 1 and 2 both border B, so moving B to either one leaves ABC unchanged.
        QTest::newRow("onto its own slot") << 1 << 1 << QStringLiteral("ABC");
        QTest::newRow("onto the slot after it") << 1 << 2 << QStringLiteral("ABC");
    }
    void moveEntry()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, order);
        ProjectOrderScreen screen({QStringLiteral("/p/A"), QStringLiteral("/p/B"), QStringLiteral("/p/C")});
        screen.moveEntry(from, to);
        QString got;
        // Only the last letter of each path is kept, so the order reads as a string such as "BCA".
        for (const QString &p : screen.paths())
            got += p.back();
        QCOMPARE(got, order);
    }

    void projectOrderIsDraggedAndStoredOnGoBack()
    {
        const QString a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B")), c = folder(QStringLiteral("C"));
        showHome({{QStringLiteral("1"), QStringLiteral("Work"), true, {a, b, c}}});
        auto *screen = openFromPanel<ProjectOrderScreen>("reorderButton");
        QVERIFY(screen);

        ProjectOrderList *list = screen->list();
        // Waits until the list is shown and tall enough for three rows, so entryRect gives real
        // on-screen positions for the drag.
        QTRY_VERIFY(list->isVisible() && list->height() >= 3 * list->rowHeight());
        const QPoint start = list->entryRect(0).center();
        const QPoint end(start.x(), list->entryRect(2).bottom() - 2); // below C's middle
        // The press lands on A's middle. The pointer then moves in two steps, a short one first
        // and then to the drop point, before the release.
        QTest::mousePress(list, Qt::LeftButton, {}, start);
        QTest::mouseMove(list, start + QPoint(0, 20));
        QTest::mouseMove(list, end);
        QTest::mouseRelease(list, Qt::LeftButton, {}, end);
        // The page's order changes as soon as the drop happens.
        QCOMPARE(screen->paths(), (QStringList{b, c, a}));
        // Nothing leaves the page before Go Back.
        QCOMPARE(m_panel->state()->activeWorkspace()->importedProjectFolderPaths, (QStringList{a, b, c}));

        screen->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
        QCOMPARE(m_nav->top(), m_home);
        // After Go Back, the panel's tree shows the new order.
        QCOMPARE(treeRoots(), (QStringList{b, c, a}));
        WorkspaceStore::loadWorkspaces();
        const WorkspacePtr stored = WorkspaceStore::activeWorkspace();
        QCOMPARE(stored->importedProjectFolderPaths, (QStringList{b, c, a}));
        // Only the imported order is stored; the monitored folders keep their original order.
        QCOMPARE(stored->monitoredFolderPaths, (QStringList{a, b, c}));
    }

    // The same order by keys alone: the list is one stop whose entries a screen reader reads,
    // Alt+Down moves one, Space picks one up and the arrows carry it, Escape puts it back.
    void projectOrderIsMovedByKeysAndStored()
    {
        const QString a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B")), c = folder(QStringLiteral("C"));
        showHome({{QStringLiteral("1"), QStringLiteral("Work"), true, {a, b, c}}});
        // The window must be active before keyboard focus and key clicks reach the list.
        m_nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        auto *screen = openFromPanel<ProjectOrderScreen>("reorderButton");
        QVERIFY(screen);
        ProjectOrderList *list = screen->list();
        QVERIFY(list->focusPolicy() & Qt::TabFocus);
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->hasFocus());

        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(list);
        QCOMPARE(named->role(), QAccessible::List);
        QVERIFY(!named->text(QAccessible::Name).isEmpty());
        // Reads the accessible names of the list's children and marks the focused one with "*", so
        // each comparison checks both the order and where the keyboard focus is.
        const auto shown = [named] {
            QStringList out;
            for (int i = 0; i < named->childCount(); ++i) {
                QAccessibleInterface *item = named->child(i);
                out << item->text(QAccessible::Name) + (item->state().focused ? QStringLiteral("*") : QString());
            }
            return out;
        };
        QCOMPARE(shown(), (QStringList{QStringLiteral("A*"), QStringLiteral("B"), QStringLiteral("C")}));
        QCOMPARE(named->child(0)->role(), QAccessible::ListItem);

        QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier); // A below B
        QCOMPARE(shown(), (QStringList{QStringLiteral("B"), QStringLiteral("A*"), QStringLiteral("C")}));
        QTest::keyClick(list, Qt::Key_Space); // picked up: carried to the end, then put down
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(screen->paths(), (QStringList{b, c, a}));
        // Home moves the focus to the first entry, B, and does not move any entry.
        QTest::keyClick(list, Qt::Key_Home); // to B, without moving it
        QCOMPARE(shown(), (QStringList{QStringLiteral("B*"), QStringLiteral("C"), QStringLiteral("A")}));
        QTest::keyClick(list, Qt::Key_Space); // carried below C, then put back
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Escape);
        QCOMPARE(screen->paths(), (QStringList{b, c, a}));
        QCOMPARE(m_nav->top(), screen); // Escape put the entry back; the page stays

        // Saved as a drag is: on leaving, by the page's back key.
        QTest::keyClick(list, Qt::Key_Escape);
        QTRY_COMPARE(m_nav->top(), m_home);
        QCOMPARE(treeRoots(), (QStringList{b, c, a}));
        WorkspaceStore::loadWorkspaces();
        QCOMPARE(WorkspaceStore::activeWorkspace()->importedProjectFolderPaths, (QStringList{b, c, a}));
    }

    void editWorkspacesSortsAddsAndRenames()
    {
        showHome({{QStringLiteral("1"), QStringLiteral("apple"), true, {}},
                  {QStringLiteral("2"), QStringLiteral("Zebra"), false, {}},
                  {QStringLiteral("3"), QStringLiteral("beta"), false, {}}});
        auto *screen = openFromPanel<EditWorkspacesScreen>("editWorkspacesButton");
        QVERIFY(screen);
        // The expected order puts "Zebra" before "apple": it follows a case-sensitive comparison,
        // in which 'Z' (90) comes before 'a' (97).
        QCOMPARE(labels(EditWorkspacesScreen::sortedWorkspaces()),
                 (QStringList{QStringLiteral("Zebra"), QStringLiteral("apple"), QStringLiteral("beta")}));
        // Nothing to list: no arrow that does nothing.
        QToolButton *arrow = nullptr;
        // The tiles are built after the screen appears, hence the polling. Workspace "1" has no
        // projects, so its expand arrow is expected to be hidden.
        QTRY_VERIFY((arrow = tileButton(screen, QStringLiteral("1"), "expandButton")));
        QVERIFY(arrow->isHidden());

        auto *add = screen->findChild<QToolButton *>(QStringLiteral("addWorkspaceButton"));
        // Two clicks add two workspaces. Reloading the store right after shows they were saved at
        // once.
        add->click();
        add->click();
        WorkspaceStore::loadWorkspaces(); // what was saved
        const QList<WorkspacePtr> all = WorkspaceStore::userWorkspaces();
        // The 3 written workspaces plus the 2 added ones give 5. The new ones sit at the end of
        // the stored order, with distinct ids and neither of them active.
        QCOMPARE(all.size(), 5);
        QCOMPARE(all[3]->label, QStringLiteral("New Workspace"));
        QCOMPARE(all[4]->label, QStringLiteral("New Workspace"));
        QVERIFY(all[3]->datetimeID != all[4]->datetimeID);
        QVERIFY(!all[3]->userCurrentlyUsingThisOne);
        QTRY_COMPARE(screen->findChildren<QWidget *>(QStringLiteral("workspaceTile")).size(), 5);

        // Blanks keep the label; a real name is trimmed. Neither touches the active workspace.
        for (const QString &text : {QStringLiteral("   "), QStringLiteral("  Animals ")}) {
            QToolButton *rename = nullptr;
            QTRY_VERIFY((rename = tileButton(screen, QStringLiteral("2"), "renameButton")));
            rename->click();
            QDialog *d = dialog(screen, QStringLiteral("renameWorkspaceDialog"));
            QVERIFY(d);
            auto *field = d->findChild<QLineEdit *>(QStringLiteral("workspaceNameField"));
            // In the stored order, index 1 is workspace "2", so the field opens with its current
            // label.
            QCOMPARE(field->text(), WorkspaceStore::userWorkspaces()[1]->label);
            QCOMPARE(field->accessibleName(), QStringLiteral("Workspace Name"));
            field->setText(text);
            QTest::keyClick(field, Qt::Key_Return); // Save is the default
            QTRY_VERIFY(!dialog(screen, QStringLiteral("renameWorkspaceDialog")));
        }
        WorkspaceStore::loadWorkspaces();
        // The blank entry left "Zebra" unchanged; the second entry was trimmed to "Animals".
        QCOMPARE(WorkspaceStore::userWorkspaces()[1]->label, QStringLiteral("Animals"));
        // Renaming chooses no workspace, which is why the panel is not reloaded on leaving.
        QVERIFY(!screen->chosenWorkspace());

        QSignalSpy changed(m_panel->state(), &ProjectsPanelState::changed);
        screen->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
        QCOMPARE(m_nav->top(), m_home);
        QCOMPARE(changed.count(), 0); // no reload
    }

    void renamingTheActiveWorkspaceReloadsThePanel()
    {
        showHome({{QStringLiteral("1"), QStringLiteral("Work"), true, {}}});
        auto *screen = openFromPanel<EditWorkspacesScreen>("editWorkspacesButton");
        screen->renameWorkspace(QStringLiteral("1"), QStringLiteral("Home"));
        screen->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
        // The reload starts synchronously when the page is left, because the active workspace was
        // renamed; the test then waits for it to end so the label can be checked.
        QVERIFY(m_panel->state()->loading());
        QTRY_VERIFY(!m_panel->state()->loading());
        QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("workspaceLabel"))->text(), QStringLiteral("Home"));
    }

    void deletingIsRefusedForTheActiveWorkspaceOnly()
    {
        showHome({{QStringLiteral("1"), QStringLiteral("One"), true, {}},
                  {QStringLiteral("2"), QStringLiteral("Two"), false, {}}});
        auto *screen = openFromPanel<EditWorkspacesScreen>("editWorkspacesButton");
        // Workspace "1" is active, so its delete button opens a message dialog instead of asking
        // for confirmation.
        tileButton(screen, QStringLiteral("1"), "deleteButton")->click();
        QDialog *refused = dialog(screen, QStringLiteral("messageDialog"));
        QVERIFY(refused);
        QCOMPARE(refused->windowTitle(), QStringLiteral("Cannot Delete Workspace"));
        refused->close();

        // Cancel first (the default), then Delete.
        tileButton(screen, QStringLiteral("2"), "deleteButton")->click();
        QDialog *confirm = dialog(screen, QStringLiteral("confirmDeleteWorkspace"));
        QVERIFY(confirm);
        // Return triggers the default Cancel, so both workspaces remain.
        QTest::keyClick(confirm, Qt::Key_Return);
        QTRY_VERIFY(!dialog(screen, QStringLiteral("confirmDeleteWorkspace")));
        QCOMPARE(WorkspaceStore::userWorkspaces().size(), 2);

        // After switching, the former active one goes.
        tileButton(screen, QStringLiteral("2"), "activateButton")->click();
        // The test waits until workspace "2" is marked active before deleting the former active
        // one.
        QTRY_VERIFY(tileButton(screen, QStringLiteral("2"), "activateButton")->property("active").toBool());
        tileButton(screen, QStringLiteral("1"), "deleteButton")->click();
        confirm = dialog(screen, QStringLiteral("confirmDeleteWorkspace"));
        QVERIFY(confirm);
        // The confirm dialog's buttons have no object names checked here, so the Delete button is
        // found by its text.
        for (QPushButton *b : confirm->findChildren<QPushButton *>()) {
            if (b->text() == QStringLiteral("Delete"))
                b->click();
        }
        WorkspaceStore::loadWorkspaces();
        QCOMPARE(labels(WorkspaceStore::userWorkspaces()), QStringList{QStringLiteral("Two")});
    }

    void aChangeRemakesOnlyItsTilesAndKeepsTheKeys()
    {
        QList<Spec> specs;
        // 40 workspaces with ids "0" to "39", labels "ws 00" to "ws 39", one project each, and
        // only "0" active.
        for (int i = 0; i < 40; ++i)
            specs.append({QString::number(i),
                          QStringLiteral("ws %1").arg(i, 2, 10, QLatin1Char('0')),
                          i == 0,
                          {QStringLiteral("/p/%1").arg(i)}});
        showHome(specs);
        // Makes the navigator the active window, so QApplication::focusWidget reports the focus
        // inside it.
        QApplication::setActiveWindow(m_nav.get());
        auto *screen = openFromPanel<EditWorkspacesScreen>("editWorkspacesButton");
        QTRY_VERIFY(tileButton(screen, QStringLiteral("3"), "activateButton"));
        // Only what the view shows is made.
        QVERIFY(screen->findChildren<QWidget *>(QStringLiteral("workspaceTile")).size() < 40);
        const auto tile = [&](const QString &id) {
            QToolButton *b = tileButton(screen, id, "activateButton");
            return b ? b->parentWidget() : nullptr;
        };
        // A QPointer becomes null if its widget is deleted. Comparing it with the current tile for
        // "1" proves that tile was neither remade nor replaced.
        QPointer<QWidget> untouched = tile(QStringLiteral("1"));

        // "Use" remakes the tiles it changes; the keys stay on its button.
        QToolButton *use = tileButton(screen, QStringLiteral("3"), "activateButton");
        use->setFocus();
        use->click();
        // Tile "0" is remade with its activate button no longer checked.
        QTRY_VERIFY(!tileButton(screen, QStringLiteral("0"), "activateButton")->isChecked());
        QVERIFY(tileButton(screen, QStringLiteral("3"), "activateButton")->property("active").toBool());
        // The keyboard focus is on tile "3"'s new activate button, not lost with the old one.
        QCOMPARE(QApplication::focusWidget(), tileButton(screen, QStringLiteral("3"), "activateButton"));
        QCOMPARE(tile(QStringLiteral("1")), untouched.data());

        // Opening a tile keeps the keys on its arrow.
        QToolButton *arrow = tileButton(screen, QStringLiteral("2"), "expandButton");
        arrow->setFocus();
        arrow->click();
        // Opening the tile remakes it, so a new arrow button replaces the clicked one.
        QTRY_VERIFY(tileButton(screen, QStringLiteral("2"), "expandButton") != arrow);
        QVERIFY(tileButton(screen, QStringLiteral("2"), "expandButton")->isChecked());
        QCOMPARE(QApplication::focusWidget(), tileButton(screen, QStringLiteral("2"), "expandButton"));
        QCOMPARE(tile(QStringLiteral("1")), untouched.data());

        // A rename to the other end of the list: the tile moves there and the keys follow it.
        screen->renameWorkspace(QStringLiteral("4"), QStringLiteral("zz last"));
        QTRY_VERIFY(tileButton(screen, QStringLiteral("4"), "renameButton") &&
                    QApplication::focusWidget() == tileButton(screen, QStringLiteral("4"), "renameButton"));
        QCOMPARE(labels(EditWorkspacesScreen::sortedWorkspaces()).constLast(), QStringLiteral("zz last"));

        // After a delete the keys go on to the next tile's delete button.
        screen->deleteWorkspace(QStringLiteral("5"));
        // The next tile in sorted order after "ws 05" is "ws 06", so its delete button takes the
        // focus.
        QTRY_VERIFY(QApplication::focusWidget() == tileButton(screen, QStringLiteral("6"), "deleteButton"));
        QVERIFY(!tileButton(screen, QStringLiteral("5"), "deleteButton"));
    }

    void activatingSwitchesTreesWatcherAndConsoles()
    {
        const QString a = folder(QStringLiteral("wa")), b1 = folder(QStringLiteral("wb1")),
                      b2 = folder(QStringLiteral("wb2"));
        showHome({{QStringLiteral("1"), QStringLiteral("First"), true, {a}},
                  {QStringLiteral("2"), QStringLiteral("Second"), false, {b1, b2}}});
        // The watcher follows the active workspace's project folders.
        QCOMPARE(m_watcher.watchedFolders(), QStringList{a});

        // Activating the one already active reloads as well.
        auto *screen = openFromPanel<EditWorkspacesScreen>("editWorkspacesButton");
        screen->activateWorkspace(QStringLiteral("1"));
        // The spy is created after activateWorkspace but before Go Back, so the reload it sees is
        // the one triggered by leaving the page.
        QSignalSpy changed(m_panel->state(), &ProjectsPanelState::changed);
        screen->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
        QVERIFY(changed.count() > 0);
        QTRY_VERIFY(!m_panel->state()->loading());

        screen = openFromPanel<EditWorkspacesScreen>("editWorkspacesButton");
        tileButton(screen, QStringLiteral("2"), "activateButton")->click();
        screen->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
        QTRY_VERIFY(!m_panel->state()->loading());
        QCOMPARE(m_panel->state()->activeWorkspace()->label, QStringLiteral("Second"));
        QCOMPARE(treeRoots(), (QStringList{b1, b2}));
        // The watcher now follows the folders of the second workspace only.
        QCOMPARE(m_watcher.watchedFolders(), (QStringList{b1, b2}));
        // Consoles are expected for the new workspace's projects; QTRY polls until they appear.
        QTRY_VERIFY(!ProjectConsoleProcesses::processesFor(b1).isEmpty());
        QTRY_VERIFY(!ProjectConsoleProcesses::processesFor(a).isEmpty()); // a switch ends none
    }

    void chipsHighlightWholeEntriesIgnoringCase_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("highlighted");
        QTest::newRow("exact") << QStringLiteral("cpp") << QStringList{QStringLiteral("cpp")};
        // Surrounding blanks are trimmed and case is ignored, so " CPP " matches the entry "cpp".
        QTest::newRow("other case, blanks") << QStringLiteral(" CPP ") << QStringList{QStringLiteral("cpp")};
        // "cp" is only part of an entry, so nothing is highlighted, not even "cpp" or "cpp2".
        QTest::newRow("part of an entry") << QStringLiteral("cp") << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void chipsHighlightWholeEntriesIgnoringCase()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, highlighted);
        // The arguments are the allowed entries, the banned entries (none here), and the mode.
        ExtensionFilter::apply(
            {{QStringLiteral("cpp2"), QStringLiteral("cpp"), QStringLiteral("#"), QStringLiteral("*")},
             {},
             ScrollToFileExtensionMode::onlyAllow});
        ExtensionManagerScreen screen;
        // The page does not show the entries in the order they were passed to apply: "*" comes
        // first, then "#", then the names.
        QCOMPARE(
            chipEntries(shownList(&screen, "allowedList")),
            (QStringList{QStringLiteral("*"), QStringLiteral("#"), QStringLiteral("cpp"), QStringLiteral("cpp2")}));
        QTest::keyClicks(screen.searchField(), search);
        QCOMPARE(chipEntries(shownList(&screen, "allowedList"), true), highlighted);
    }

    void addDialogParsesEntries()
    {
        // ".TS" becomes "ts", and the second "ts" is merged with it. "x.y.Z" keeps only the part
        // after its last dot, lowercased. The result is sorted with "*" first.
        QCOMPARE(ExtensionManagerScreen::withAddedEntries({}, QStringLiteral(".TS, Md, *, ts, x.y.Z")),
                 (QStringList{QStringLiteral("*"), QStringLiteral("md"), QStringLiteral("ts"), QStringLiteral("z")}));
        // Empty items between commas are dropped, and "MD" merges with the existing "md".
        QCOMPARE(ExtensionManagerScreen::withAddedEntries({QStringLiteral("md")}, QStringLiteral(" , #,MD,")),
                 (QStringList{QStringLiteral("#"), QStringLiteral("md")}));

        ExtensionFilter::apply({{}, {}, ScrollToFileExtensionMode::onlyAllow});
        ExtensionManagerScreen screen;
        QDialog *d = screen.showAddExtensionDialog(true);
        auto *field = d->findChild<QLineEdit *>(QStringLiteral("extensionField"));
        // The check also passes when no window has focus, as happens when no window can become
        // active.
        QTRY_VERIFY(field->hasFocus() || !QGuiApplication::focusWindow());
        field->setText(QStringLiteral(".TS, Md, *, ts, x.y.Z"));
        QTest::keyClick(field, Qt::Key_Return);
        // Return in the field adds the parsed entries to the page's allowed list.
        QCOMPARE(screen.allowedList(),
                 (QStringList{QStringLiteral("*"), QStringLiteral("md"), QStringLiteral("ts"), QStringLiteral("z")}));
        QVERIFY(ExtensionFilter::sortedAllowedExtensions().isEmpty()); // nothing saved yet
    }

    void onlyTheListInUseTakesInput()
    {
        ExtensionFilter::apply({{QStringLiteral("ts")}, {QStringLiteral("exe")}, ScrollToFileExtensionMode::onlyAllow});
        ExtensionManagerScreen screen;
        screen.show();
        // Looked up again each time, because the list widget is rebuilt after changes.
        const auto banned = [&] { return shownList(&screen, "bannedList"); };
        QWidget *chips = banned()->findChild<QWidget *>(QStringLiteral("chips"));
        QVERIFY(!chips->isEnabled());
        // The list that is not in use is disabled and shown at 0.3 opacity, and it has no add
        // button.
        QCOMPARE(qobject_cast<QGraphicsOpacityEffect *>(chips->graphicsEffect())->opacity(), 0.3);
        QVERIFY(!banned()->findChild<QToolButton *>(QStringLiteral("addExtensionButton")));
        // The banned list is not in use in onlyAllow mode, so removing "exe" from it changes
        // nothing.
        screen.removeEntry(false, QStringLiteral("exe"));
        QCOMPARE(screen.bannedList(), QStringList{QStringLiteral("exe")});

        // The switch changes only the page's mode; the filter in force keeps onlyAllow until the
        // settings are saved.
        screen.findChild<QCheckBox *>(QStringLiteral("modeSwitch"))->click();
        QCOMPARE(screen.mode(), ScrollToFileExtensionMode::onlyBan);
        QCOMPARE(ExtensionFilter::mode(), ScrollToFileExtensionMode::onlyAllow); // only the page's mode
        chips = banned()->findChild<QWidget *>(QStringLiteral("chips"));
        // Once its list is in use, the banned list is enabled with no opacity effect, and its
        // remove button works.
        QVERIFY(chips->isEnabled() && !chips->graphicsEffect());
        chips->findChild<QToolButton *>(QStringLiteral("removeChip"))->click();
        QCOMPARE(screen.bannedList(), QStringList{});
    }

    // Each delete button says its chip; after a delete the keys go on to the chip in its place
    // (the one before, for the last chip; the add button, for the list's last one).
    void aDeletedChipHandsTheKeysToTheNextOne()
    {
        ExtensionFilter::apply(
            {{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {}, ScrollToFileExtensionMode::onlyAllow});
        ExtensionManagerScreen screen;
        screen.resize(500, 500);
        screen.show();
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        const auto removers = [&] {
            return shownList(&screen, "allowedList")->findChildren<QToolButton *>(QStringLiteral("removeChip"));
        };
        // Each remove button's accessible name is "Delete" followed by its entry.
        QCOMPARE(removers().at(1)->accessibleName(), QStringLiteral("Delete b"));
        const auto deleteFocused = [&](int index) {
            QToolButton *button = removers().at(index);
            button->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(button->hasFocus());
            // Space on the focused button clicks it, as a keyboard user would.
            QTest::keyClick(button, Qt::Key_Space);
        };
        const auto focusedName = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString();
        };
        // After "b" (index 1) is removed, "c" moves into index 1 and its button takes the focus.
        deleteFocused(1);
        QTRY_COMPARE(focusedName(), QStringLiteral("Delete c"));
        // "c" was the last chip, so the focus goes back to "a".
        deleteFocused(1);
        QTRY_COMPARE(focusedName(), QStringLiteral("Delete a"));
        // With the last chip gone, the focus goes to the list's add button.
        deleteFocused(0);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("addExtensionButton"));
        QCOMPARE(screen.allowedList(), QStringList{});
    }

    void restoreDefaultsWritesAtOnce()
    {
        ExtensionFilter::apply({{QStringLiteral("ts")}, {}, ScrollToFileExtensionMode::onlyBan});
        ExtensionManagerScreen screen;
        // Marks the page as edited before the restore, using an entry that does not exist.
        screen.removeEntry(false, QStringLiteral("nothing"));
        screen.findChild<QToolButton *>(QStringLiteral("restoreDefaultsButton"))->click();
        // These are the sizes of the default lists, expected both on the page and in the file on
        // disk.
        QCOMPARE(screen.allowedList().size(), 113);
        QCOMPARE(screen.bannedList().size(), 13);
        QCOMPARE(screen.mode(), ScrollToFileExtensionMode::onlyAllow);
        // The defaults are written at once, so the page has no unsaved changes left.
        QVERIFY(!screen.hasUnsavedExtensionChanges());
        const ExtensionSettings onDisk = ExtensionFilter::readExtensionSettingsFile();
        QCOMPARE(onDisk.allowedExtensions.size(), 113);
        QCOMPARE(onDisk.bannedExtensions.size(), 13);
        QCOMPARE(onDisk.mode, ScrollToFileExtensionMode::onlyAllow);
    }

    void leavingAsksOnlyWithEdits()
    {
        showHome({{QStringLiteral("1"), QStringLiteral("Work"), true, {}}});
        ExtensionFilter::apply({{QStringLiteral("*"), QStringLiteral("#"), QStringLiteral("ts")},
                                {QStringLiteral("exe")},
                                ScrollToFileExtensionMode::onlyAllow});
        // Each call clicks the panel's button and returns the extension page pushed on top, or
        // nullptr.
        const auto open = [&] { return openFromPanel<ExtensionManagerScreen>("extensionManagerButton"); };
        const auto back = [](ExtensionManagerScreen *s) {
            s->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
        };

        // Without edits: no question.
        ExtensionManagerScreen *screen = open();
        QVERIFY(screen);
        back(screen);
        QCOMPARE(m_nav->top(), m_home);

        // Cancel, and the page's own Escape-like close through the navigator, keep it open.
        screen = open();
        // Removing "ts" from the allowed list gives the page an unsaved edit, so leaving now asks
        // first.
        screen->removeEntry(true, QStringLiteral("ts"));
        back(screen);
        QDialog *ask = dialog(screen, QStringLiteral("unsavedChangesDialog"));
        QVERIFY(ask);
        QTest::keyClick(ask, Qt::Key_Return); // Cancel is the default
        QTRY_VERIFY(!dialog(screen, QStringLiteral("unsavedChangesDialog")));
        QCOMPARE(m_nav->top(), screen);
        closeTopRoute(m_home);
        ask = dialog(screen, QStringLiteral("unsavedChangesDialog"));
        QVERIFY(ask);
        // Rejecting the dialog counts as no choice, and the page stays open.
        ask->reject(); // dismissed without a choice
        QCOMPARE(m_nav->top(), screen);

        // Discard leaves the filter as it was.
        back(screen);
        dialog(screen, QStringLiteral("unsavedChangesDialog"))
            ->findChild<QPushButton *>(QStringLiteral("discardButton"))
            ->click();
        // Discard leaves the page, and "ts" is still allowed in the filter in force.
        QCOMPARE(m_nav->top(), m_home);
        QVERIFY(ExtensionFilter::sortedAllowedExtensions().contains(QStringLiteral("ts")));

        // Save writes, tells, and goes back to the home only.
        screen = open();
        screen->findChild<QCheckBox *>(QStringLiteral("modeSwitch"))->click();
        screen->removeEntry(false, QStringLiteral("exe"));
        back(screen);
        dialog(screen, QStringLiteral("unsavedChangesDialog"))
            ->findChild<QPushButton *>(QStringLiteral("saveButton"))
            ->click();
        QCOMPARE(m_nav->top(), m_home);
        // A depth of 1 means only the home page is left on the navigator.
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Settings saved"));
        // In force at once for the watcher's matching, and on disk.
        QCOMPARE(ExtensionFilter::mode(), ScrollToFileExtensionMode::onlyBan);
        // In onlyBan mode with an empty banned list, a .exe path now passes the filter.
        QVERIFY(ExtensionFilter::passesExtensionFilter(QStringLiteral("/p/setup.exe")));
        const ExtensionSettings onDisk = ExtensionFilter::readExtensionSettingsFile();
        QCOMPARE(onDisk.mode, ScrollToFileExtensionMode::onlyBan);
        QVERIFY(onDisk.bannedExtensions.isEmpty());
    }

    // A store whose file cannot be written (a folder stands in its place) says so with the
    // system's reason, and the screen or panel keeps showing what the file holds.
    void failedSavesAreShown_data()
    {
        // Each row gives the data file to block, the action that has to save it, and the start of
        // the expected error message.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("message");
        const QString workspaces = QStringLiteral("Workspaces cannot be saved: ");
        QTest::newRow("add a project") << "workspaces.json"
                                       << "addProject" << workspaces;
        QTest::newRow("delete a project") << "workspaces.json"
                                          << "deleteProject" << workspaces;
        QTest::newRow("add a workspace") << "workspaces.json"
                                         << "addWorkspace" << workspaces;
        QTest::newRow("reorder projects") << "workspaces.json"
                                          << "reorder" << workspaces;
        QTest::newRow("save extensions") << "extension_settings.json"
                                         << "saveExtensions"
                                         << "Extension settings cannot be saved: ";
        QTest::newRow("restore extension defaults") << "extension_settings.json"
                                                    << "restoreExtensions"
                                                    << "Extension settings cannot be saved: ";
    }
    void failedSavesAreShown()
    {
        QFETCH(QString, file);
        QFETCH(QString, action);
        QFETCH(QString, message);
        const QString a = folder(QStringLiteral("A")), b = folder(QStringLiteral("B"));
        showHome({{QStringLiteral("1"), QStringLiteral("Work"), true, {a, b}}});
        ExtensionFilter::apply({{QStringLiteral("ts")}, {}, ScrollToFileExtensionMode::onlyAllow});
        const QString path = TestSupport::dataPath(file);
        // The file is replaced by a folder at its path, so any attempt to write the file fails.
        QFile::remove(path);
        QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));

        if (action == QLatin1String("addProject")) {
            // Adding project C has to save the workspaces, so this save is refused.
            m_panel->addProjectFolderAt(folder(QStringLiteral("C")));
        } else if (action == QLatin1String("deleteProject")) {
            m_panel->state()->deleteProject(a);
        } else if (action == QLatin1String("addWorkspace")) {
            auto *screen = openFromPanel<EditWorkspacesScreen>("editWorkspacesButton");
            QVERIFY(screen);
            screen->findChild<QToolButton *>(QStringLiteral("addWorkspaceButton"))->click();
            // The store still holds only the one written workspace, and only one tile is shown:
            // the added workspace is not kept after the failed save.
            QCOMPARE(WorkspaceStore::userWorkspaces().size(), 1);
            QTRY_COMPARE(screen->findChildren<QWidget *>(QStringLiteral("workspaceTile")).size(), 1);
        } else if (action == QLatin1String("reorder")) {
            auto *screen = openFromPanel<ProjectOrderScreen>("reorderButton");
            QVERIFY(screen);
            // Moving entry 0 to slot 2 changes the order, so Go Back tries to store it.
            screen->moveEntry(0, 2);
            screen->findChild<QToolButton *>(QStringLiteral("backButton"))->click();
        } else {
            auto *screen = openFromPanel<ExtensionManagerScreen>("extensionManagerButton");
            QVERIFY(screen);
            screen->removeEntry(true, QStringLiteral("ts"));
            // save chooses between the page's Save button and Restore Defaults; both have to write
            // the settings file.
            const bool save = action == QLatin1String("saveExtensions");
            screen
                ->findChild<QToolButton *>(save ? QStringLiteral("saveButton")
                                                : QStringLiteral("restoreDefaultsButton"))
                ->click();
            QCOMPARE(m_nav->top(), screen); // not closed as if saved
            // The filter in force is the stored one; the page keeps edits not yet saved.
            QCOMPARE(ExtensionFilter::sortedAllowedExtensions(), QStringList{QStringLiteral("ts")});
            // After a failed Save the edits are still pending; after a failed restore, the page
            // reports no unsaved changes.
            QCOMPARE(screen->hasUnsavedExtensionChanges(), save);
        }

        const QString shown = SnackBar::currentText();
        // The message is the expected prefix followed by a non-empty reason.
        QVERIFY2(shown.startsWith(message) && shown.size() > message.size(), qPrintable(shown));
        QVERIFY(SnackBar::currentIsError());
        // The blocking folder is still in place.
        QVERIFY(QFileInfo(path).isDir());
        if (file == QLatin1String("workspaces.json")) {
            // The tree and the active workspace still show A and B, as stored, whatever the action
            // tried to change.
            QCOMPARE(treeRoots(), (QStringList{a, b}));
            QCOMPARE(m_panel->state()->activeWorkspace()->importedProjectFolderPaths, (QStringList{a, b}));
            // Each project shown has its console again, and the refused one has none.
            QTRY_VERIFY(!ProjectConsoleProcesses::processesFor(a).isEmpty());
            QTRY_VERIFY(!ProjectConsoleProcesses::processesFor(b).isEmpty());
            QTRY_VERIFY(ProjectConsoleProcesses::processesFor(m_dir.filePath(QStringLiteral("C"))).isEmpty());
        }
    }
};

// QTEST_MAIN makes a QApplication, which the widget cases need.
QTEST_MAIN(TestWorkspaceScreens)
#include "tst_workspacescreens.moc"
