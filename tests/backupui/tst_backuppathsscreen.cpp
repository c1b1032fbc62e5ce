/*
 * Qt Test cases that drive the backup paths screen, its option tiles, the path editor dialog and
 * the per-tab backup button, then check both the widgets and the settings file behind them. Each
 * case first writes options to the file through loadSettings. It then builds widgets on a Host and
 * presses tool buttons found by object name. Stored bindings are checked again after a reset and
 * reload through savedTabs. The path and pinned-tab stores are process-wide and are reset
 * explicitly, while init renews the backups fixture before every case.
 */
#include "BackupUiTestSupport.h"
#include "Screenshots.h"
#include "backup/BackupPathStore.h"
#include "backup/ui/BackupOutcomeSnackBars.h"
#include "backup/ui/BackupPathEditorDialog.h"
#include "backup/ui/BackupPathTile.h"
#include "backup/ui/BackupPathsScreen.h"
#include "backup/ui/TabBackupButton.h"
#include "browser/PinnedTabsStore.h"
#include "shell/ui/PathPickers.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

#include <QLineEdit>
#include <QTemporaryDir>

using namespace BackupUiTestSupport;

namespace {
// Builds an option with its fourth member left empty; tabs lists the tab ids already bound to it
// in the file.
BackupPathOption option(qint64 id, const QString &title, const QStringList &folders, QList<qint64> tabs = {})
{
    return BackupPathOption{id, title, folders, {}, tabs};
}

// Settings with the given options, loaded from the file as at start-up.
void loadSettings(const QList<BackupPathOption> &options, std::optional<qint64> defaultId)
{
    // Resetting before loading drops the in-memory settings of an earlier case. A failing QVERIFY
    // here returns only from this helper, though the calling test is still marked failed.
    BackupPathStore::resetForTesting();
    QVERIFY(BackupPathStore::loadBackupPathSettings());
    BackupPathSettings *settings = BackupPathStore::backupPathSettings();
    for (const BackupPathOption &o : options)
        settings->putPathOption(o);
    settings->defaultOptionId = defaultId;
    // Saving lets later resets and reloads, as in savedTabs or a simulated restart, see these
    // options as the last run left them.
    QVERIFY(BackupPathStore::saveBackupPathSettings());
}

// The tabs bound to an option, as saved.
QList<qint64> savedTabs(qint64 optionId)
{
    // Resets and reloads so the answer comes from the file, not memory. The load result is not
    // checked, and an unknown id gives an empty list.
    BackupPathStore::resetForTesting();
    BackupPathStore::loadBackupPathSettings();
    const BackupPathOption *o = BackupPathStore::backupPathSettings()->option(optionId);
    return o ? o->browser_id_using_this : QList<qint64>{};
}

// findChildren also returns tiles not shown on the screen, so hidden ones are skipped. The first
// visible tile with that title wins, and null means none matched.
BackupPathTile *tile(BackupPathsScreen *screen, const QString &title)
{
    for (BackupPathTile *t : screen->findChildren<BackupPathTile *>()) {
        if (t->isVisibleTo(screen) && t->option().title == title)
            return t;
    }
    return nullptr;
}

// A null tile gives null instead of a call through a null pointer, so a failed lookup fails the
// test's own check.
QToolButton *action(BackupPathTile *t, const char *name)
{
    return t ? t->findChild<QToolButton *>(QLatin1String(name)) : nullptr;
}

// Reads a dynamic property; a null widget or an unset property both count as not highlighted.
bool highlighted(QWidget *w)
{
    return w && w->property("highlighted").toBool();
}
} // namespace

class TestBackupPathsScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Theme::applyScaleAndThemes(); }
    // Gives every case a fresh store and creator, so backups begun in one case don't show in
    // another.
    void init() { renewBackups(m_backups); }

    // The program closes and starts again: a pinned tab comes back with its stored id and keeps its
    // option; any other tab starts from the default.
    void aPinnedTabKeepsItsOptionAcrossARestart_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("pinned") << true;
        QTest::newRow("not pinned") << false;
    }
    void aPinnedTabKeepsItsOptionAcrossARestart()
    {
        QFETCH(bool, pinned);
        // Clears pins left by other cases before tab 7 is pinned or not.
        PinnedTabsStore::resetForTesting();
        if (pinned)
            PinnedTabsStore::pinTab(7, QStringLiteral("https://chat.example/c/1"), QStringLiteral("Chat"));
        // The file as the last run left it: the tab bound to B.
        loadSettings({option(1, QStringLiteral("A"), {"/a"}), option(2, QStringLiteral("B"), {"/b"}, {7})}, 1);
        {
            // Tab 7 is bound to B in the file, and A is the default. When pinned, the stored
            // binding is honoured (2). Otherwise the tab starts from the default (1).
            TabBackupButton button(m_backups->store, m_backups->creator, 7, {});
            QCOMPARE(button.currentOptionId(), std::optional<qint64>(pinned ? 2 : 1));
            QCOMPARE(BackupPathStore::findBackupPathOptionForTab(7)->id, pinned ? 2 : 1);
        } // the program closes
        // After the button is destroyed, a pinned tab's binding to B stays saved. An unpinned
        // tab's binding to A is removed, so A's list is empty.
        QCOMPARE(savedTabs(pinned ? 2 : 1), pinned ? QList<qint64>{7} : QList<qint64>{});
        // The option the tab did not end up on holds no stale copy of tab 7 either.
        QVERIFY(savedTabs(pinned ? 1 : 2).isEmpty());
        PinnedTabsStore::resetForTesting();
    }

    // A page rebuilt under the same id (the spare renewed) builds its button before the old one
    // goes; the old one's going leaves the new binding alone, and the last one's unbinds.
    void oldButtonOfARebuiltTabLeavesTheNewBindingAlone()
    {
        loadSettings({option(1, QStringLiteral("A"), {"/a"})}, 1);
        // The old button binds tab 7 to default A.
        auto old = std::make_unique<TabBackupButton>(m_backups->store, m_backups->creator, 7, PathPickers{});
        {
            TabBackupButton renewed(m_backups->store, m_backups->creator, 7, {});
            // Destroying the older button while the renewed one is alive must not unbind tab 7.
            old.reset();
            QCOMPARE(BackupPathStore::findBackupPathOptionForTab(7)->id, 1);
            QCOMPARE(savedTabs(1), QList<qint64>{7});
        }
        // Only when the last button for the id is gone does the saved binding drop.
        QVERIFY(savedTabs(1).isEmpty());
    }

    void tabButtonBindsTheTabAndTheScreenChangesIt()
    {
        // B already holds tab 9, so moving tab 7 onto it appends rather than replaces.
        loadSettings({option(1, QStringLiteral("A"), {"/a"}), option(2, QStringLiteral("B"), {"/b"}, {9})}, 1);
        Host host;
        // Parented to the host window so the screen it opens lands on the host's navigator.
        auto *button = new TabBackupButton(m_backups->store, m_backups->creator, 7, {}, &host.window);
        QCOMPARE(button->currentOptionId(), std::optional<qint64>(1));
        QVERIFY(highlighted(button->button()));
        // Just constructing the button binds the tab to the default option and saves it.
        QCOMPARE(BackupPathStore::backupPathSettings()->option(1)->browser_id_using_this, QList<qint64>{7});

        button->button()->click();
        auto *screen = top<BackupPathsScreen>(host);
        QVERIFY(screen);
        // The option the tab uses starts expanded; others start collapsed.
        QVERIFY(tile(screen, QStringLiteral("A"))->isExpanded());
        QVERIFY(!tile(screen, QStringLiteral("B"))->isExpanded());
        QVERIFY(highlighted(action(tile(screen, QStringLiteral("A")), "useOption")));
        QVERIFY(highlighted(action(tile(screen, QStringLiteral("A")), "defaultOption")));
        QCOMPARE(UiKit::styledTooltipMessage(action(tile(screen, QStringLiteral("A")), "useOption")),
                 QStringLiteral("Cancel This For Current Browser Tab"));
        QVERIFY(texts(tile(screen, QStringLiteral("A"))).contains(QStringLiteral("/a")));
        Screenshots::save(&host.window, QStringLiteral("backup-paths-screen"));

        // Use on B moves the tab from A to B, on the screen, on the button and in the file.
        action(tile(screen, QStringLiteral("B")), "useOption")->click();
        QCOMPARE(button->currentOptionId(), std::optional<qint64>(2));
        // QTRY polls while processing events, allowing the tile highlight time to refresh after
        // the click; the button updated at once.
        QTRY_VERIFY(highlighted(action(tile(screen, QStringLiteral("B")), "useOption")));
        QVERIFY(!highlighted(action(tile(screen, QStringLiteral("A")), "useOption")));
        // Use does only that: neither card opens or closes with it.
        QVERIFY(tile(screen, QStringLiteral("A"))->isExpanded());
        QVERIFY(!tile(screen, QStringLiteral("B"))->isExpanded());
        const BackupPathSettings *settings = BackupPathStore::backupPathSettings();
        // Tab 7 is appended after the existing 9: {9, 7}.
        QCOMPARE(settings->option(2)->browser_id_using_this, (QList<qint64>{9, 7}));
        QVERIFY(settings->option(1)->browser_id_using_this.isEmpty());

        // Cancel leaves the tab without an option: answers then make no backup.
        action(tile(screen, QStringLiteral("B")), "useOption")->click();
        QCOMPARE(button->currentOptionId(), std::nullopt);
        QVERIFY(!highlighted(button->button()));
        QTRY_COMPARE(UiKit::styledTooltipMessage(action(tile(screen, QStringLiteral("B")), "useOption")),
                     QStringLiteral("Use This For Current Browser Tab"));
        // With no binding, the default is not applied either: lookup for the tab finds nothing.
        QVERIFY(!BackupPathStore::findBackupPathOptionForTab(7));

        // The default toggle, and the tab's binding ending with its button.
        action(tile(screen, QStringLiteral("B")), "useOption")->click();
        // A is the default, so pressing its default toggle clears the default instead of setting
        // it.
        action(tile(screen, QStringLiteral("A")), "defaultOption")->click();
        QCOMPARE(BackupPathStore::backupPathSettings()->defaultOptionId, std::nullopt);
        // The screen is popped before the button is deleted, so the deletion's unbinding is what
        // the file shows.
        host.navigator->pop();
        delete button;
        QCOMPARE(savedTabs(2), QList<qint64>{9});
    }

    void deletingAnOption()
    {
        // Shared is used by tab 9; Mine is the default and becomes tab 7's through the button.
        loadSettings({option(1, QStringLiteral("Mine"), {"/a"}), option(2, QStringLiteral("Shared"), {"/b"}, {9})}, 1);
        Host host;
        TabBackupButton button(m_backups->store, m_backups->creator, 7, {});
        button.openBackupPaths();
        auto *screen = top<BackupPathsScreen>(host);

        // Deleting an option used by another tab is refused with a notice, and nothing changes.
        action(tile(screen, QStringLiteral("Shared")), "deleteOption")->click();
        QDialog *refused = dialogTitled(QStringLiteral("Cannot Delete"));
        QVERIFY(refused);
        QVERIFY(texts(refused).contains(
            QStringLiteral("This path cannot be deleted because it is being used by another browser tab.")));
        press(refused, QStringLiteral("OK"));

        // The tab's own default option: deleting it clears the default and the tab's binding.
        action(tile(screen, QStringLiteral("Mine")), "deleteOption")->click();
        QDialog *confirm = dialogTitled(QStringLiteral("Confirm Delete"));
        QVERIFY(texts(confirm).contains(QStringLiteral("Are you sure?")));
        press(confirm, QStringLiteral("Delete"));
        QVERIFY(!dialog());
        QCOMPARE(button.currentOptionId(), std::nullopt);
        // The tile goes only after the screen refreshes, hence the polling check.
        QTRY_VERIFY(!tile(screen, QStringLiteral("Mine")));
        QVERIFY(tile(screen, QStringLiteral("Shared")));
        // Reloading from the file proves the cleared default and the single remaining option were
        // saved.
        BackupPathStore::resetForTesting();
        QVERIFY(BackupPathStore::loadBackupPathSettings());
        QCOMPARE(BackupPathStore::backupPathSettings()->defaultOptionId, std::nullopt);
        QCOMPARE(BackupPathStore::backupPathSettings()->options.size(), 1);
    }

    void editorAddsAndEditsOptions()
    {
        // First is bound to tabs 7 and 9 with no default, so editing must keep both.
        loadSettings({option(1, QStringLiteral("First"), {"/first"}, {7, 9})}, std::nullopt);
        Host host;
        host.navigator->push(new BackupPathsScreen(m_backups->store, m_backups->creator, 7, 1, {}, {}));
        auto *screen = top<BackupPathsScreen>(host);

        screen->findChild<QToolButton *>(QStringLiteral("addNewPath"))->click();
        auto *editor = top<BackupPathEditorDialog>(host);
        QVERIFY(editor);
        QVERIFY(texts(editor).contains(QStringLiteral("No paths selected yet")));
        // The path is normalised to /work/x/y, so the next add is a duplicate and ignored; the
        // repeated file also collapses to one entry.
        editor->addFolder(QStringLiteral("/work//x/./y/"));
        editor->addFolder(QStringLiteral("/work/x/y"));
        editor->addFiles({QStringLiteral("/work/f.txt"), QStringLiteral("/work/f.txt")});
        QCOMPARE(editor->folders(), QStringList{"/work/x/y"});
        QCOMPARE(editor->files(), QStringList{"/work/f.txt"});
        // A path inside a listed folder is backed up with it already: the editor says so.
        editor->addFiles({QStringLiteral("/work/x/y/z.txt")});
        QCOMPARE(SnackBar::currentText(), QStringLiteral("/work/x/y/z.txt is already backed up with /work/x/y"));
        editor->addFolder(QStringLiteral("/work/x/y/sub"));
        QCOMPARE(SnackBar::currentText(), QStringLiteral("/work/x/y/sub is already backed up with /work/x/y"));
        QCOMPARE(editor->folders(), QStringList{"/work/x/y"});
        QCOMPARE(editor->files(), QStringList{"/work/f.txt"});
        // A title of only spaces leaves Save disabled.
        editor->titleField()->setText(QStringLiteral("   "));
        QVERIFY(!editor->saveButton()->isEnabled()); // blanks are no title
        // Surrounding spaces are trimmed: the tile is found under "Second".
        editor->titleField()->setText(QStringLiteral("  Second "));
        QVERIFY(editor->saveButton()->isEnabled());
        editor->saveButton()->click();
        // Saving closes the editor and returns to the same screen.
        QTRY_VERIFY(top<BackupPathsScreen>(host) == screen);
        QTRY_VERIFY(tile(screen, QStringLiteral("Second")));

        // Editing keeps the id, the place and the bound tabs.
        action(tile(screen, QStringLiteral("First")), "editOption")->click();
        editor = top<BackupPathEditorDialog>(host);
        QCOMPARE(editor->titleField()->text(), QStringLiteral("First"));
        editor->titleField()->setText(QStringLiteral("Renamed"));
        editor->saveButton()->click();
        QTRY_VERIFY(tile(screen, QStringLiteral("Renamed")));
        const BackupPathSettings *settings = BackupPathStore::backupPathSettings();
        QCOMPARE(settings->options.size(), 2);
        QCOMPARE(settings->options.at(0).id, 1);
        QCOMPARE(settings->options.at(0).title, QStringLiteral("Renamed"));
        QCOMPARE(settings->options.at(0).browser_id_using_this, (QList<qint64>{7, 9}));
        QCOMPARE(settings->options.at(1).title, QStringLiteral("Second"));
        QCOMPARE(savedTabs(1), (QList<qint64>{7, 9}));
    }

    // The header's Add Folder and Add File open the desktop's pickers over the editor.
    void editorButtonsOpenThePickers()
    {
        QList<QWidget *> parents;
        QString filesTitle;
        PathPickers fake;
        // The fakes answer at once, so picks happen synchronously inside the clicks and the
        // parents passed in can be checked.
        fake.pickFolder = [&](QWidget *parent, PathPickers::FolderPicked picked) {
            parents.append(parent);
            picked(QStringLiteral("/work//src/"));
        };
        fake.pickFiles = [&](QWidget *parent, const QString &title, PathPickers::FilesPicked picked) {
            parents.append(parent);
            filesTitle = title;
            picked({QStringLiteral("/work/a.txt"), QStringLiteral("/work/b.txt")});
        };
        loadSettings({}, std::nullopt);
        Host host;
        host.navigator->push(new BackupPathsScreen(m_backups->store, m_backups->creator, 7, std::nullopt, {}, fake));
        top<BackupPathsScreen>(host)->findChild<QToolButton *>(QStringLiteral("addNewPath"))->click();
        auto *editor = top<BackupPathEditorDialog>(host);
        QVERIFY(editor);
        editor->findChild<QToolButton *>(QStringLiteral("addFolder"))->click();
        editor->findChild<QToolButton *>(QStringLiteral("addFile"))->click();
        // Both pickers were opened with the editor as parent, not the screen.
        QCOMPARE(parents, (QList<QWidget *>{editor, editor}));
        QCOMPARE(filesTitle, QStringLiteral("Select Files"));
        // The picked folder is normalised the same way as a typed one.
        QCOMPARE(editor->folders(), QStringList{"/work/src"});
        QCOMPARE(editor->files(), (QStringList{"/work/a.txt", "/work/b.txt"}));
        // One remove button per listed path: one folder plus two files gives 3.
        QTRY_COMPARE(editor->findChildren<QToolButton *>(QStringLiteral("removePath")).size(), 3);
        Screenshots::save(&host.window, QStringLiteral("backup-path-editor"));
    }

    void manualBackupFollowsRunningBackups()
    {
        // The temporary directory is removed when the test ends; writeFile creates the src folder
        // beneath it.
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("src"));
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "A");
        // One and Two back up the same folder; Gone points at a folder that was never created.
        loadSettings({option(1, QStringLiteral("One"), {folder}), option(2, QStringLiteral("Two"), {folder}),
                      option(3, QStringLiteral("Gone"), {dir.filePath(QStringLiteral("gone"))})},
                     std::nullopt);
        Host host;
        host.navigator->push(new BackupPathsScreen(m_backups->store, m_backups->creator, 7, std::nullopt, {}, {}));
        auto *screen = top<BackupPathsScreen>(host);

        // Manual Backup on a missing folder only reports it and does not start a backup.
        action(tile(screen, QStringLiteral("Gone")), "manualBackup")->click();
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Folder not found: ") + dir.filePath(QStringLiteral("gone")));

        // While one backup runs, its tile shows a spinner and no Manual Backup can start.
        BackupStore &store = m_backups->store;
        // Marks option 1 as running through the store, without a real backup, to see how every
        // tile reacts.
        store.beginOptionBackup(1);
        // The running tile swaps its Manual Backup button for a spinner, and every other tile's
        // button is disabled.
        QTRY_VERIFY(!action(tile(screen, QStringLiteral("One")), "manualBackup"));
        QVERIFY(tile(screen, QStringLiteral("One"))->findChild<QWidget *>(QStringLiteral("backupRunning")));
        QVERIFY(!action(tile(screen, QStringLiteral("Two")), "manualBackup")->isEnabled());
        store.endOptionBackup(1);
        QTRY_VERIFY(action(tile(screen, QStringLiteral("One")), "manualBackup"));

        // A real manual backup of Two runs to completion, and its button comes back enabled.
        action(tile(screen, QStringLiteral("Two")), "manualBackup")->click();
        QTRY_COMPARE(SnackBar::currentText(), QStringLiteral("Backup completed successfully."));
        QTRY_VERIFY(action(tile(screen, QStringLiteral("Two")), "manualBackup")->isEnabled());
        // Exactly one backup was recorded, tagged "Manual Backup"; the begin and end calls above
        // added none.
        QCOMPARE(store.backupList().size(), 1);
        QCOMPARE(store.backupList().first()->user_prompt, QStringLiteral("Manual Backup"));
    }

private:
    // Replaced in init before every case.
    std::unique_ptr<BackupTestSupport::Backups> m_backups;
};

// Generates main for this test class; the moc include is needed because Q_OBJECT is declared in
// this .cpp file.
QTEST_MAIN(TestBackupPathsScreen)
#include "tst_backuppathsscreen.moc"
