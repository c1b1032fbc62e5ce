/*
 * Exercises the per-tab insertion permission and the settings store behind it, using a temporary
 * tree that holds a project folder, a sibling sharing its name prefix, an outside folder and two
 * symbolic links. Each test starts from an empty data folder and reset store and permission state.
 * It then loads a settings file with one allowed set, binds a tab to a choice and asks
 * canWriteToPath about paths. FakeApplyUi records the dialogs a refusal raises, so a silent
 * refusal can be told from a reported one. Later tests check tab bindings and the default set,
 * malformed settings files, and how paths are normalized into keys.
 */
#include "FakeApplyUi.h"
#include "TestSupport.h"
#include "apply/InsertPermission.h"
#include "apply/InsertSettingsStore.h"
#include "apply/NormalizeFilePath.h"
#include "common/DataFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {

// Builds a change that carries only a target path; every other field keeps its default, so the
// permission check sees the path alone.
CodeBlockInfo changeFor(const QString &path)
{
    CodeBlockInfo change;
    change.filePath = path;
    return change;
}

// Fixed tab and set ids shared by the tests, so bindings written into settings can be compared
// against them.
const qint64 kTab = 7;
const qint64 kSetId = 1700000000000;

} // namespace

class TestInsertPermission : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Root of the test project, set in initTestCase; data rows write it as "<p>" because it is
    // known only at run time.
    QString m_p;

    // Loads settings with one set: the folder <p>/src and the file <p>/single.txt.
    void loadSettingsWithSet(const QStringList &folders)
    {
        InsertSettings settings;
        AllowedPathSet set;
        set.id = kSetId;
        set.title = QStringLiteral("project");
        set.allowedFolders = folders;
        set.allowedFilesPaths = {m_p + QStringLiteral("/single.txt")};
        settings.allowedPaths.append(set);
        // The settings go through the file and a real load rather than being set in memory, so the
        // tests see what a start would read; the load's future is expected to be finished on
        // return.
        QVERIFY(writeFile(InsertSettingsStore::insertSettingsFile(), JsonFile::dump(settings.toJson())));
        QVERIFY(InsertSettingsStore::loadInsertSettings().isFinished());
        QVERIFY(InsertSettingsStore::insertSettings());
    }

private slots:
    void initTestCase()
    {
        // Layout made once for all tests: src with a sub folder, src2 as a sibling sharing the
        // prefix, an outside folder, a link from src into outside, and a link to a target that is
        // never created.
        m_p = m_dir.path() + QStringLiteral("/p");
        QVERIFY(QDir().mkpath(m_p + QStringLiteral("/src/sub")));
        QVERIFY(QDir().mkpath(m_p + QStringLiteral("/src2")));
        QVERIFY(QDir().mkpath(m_dir.path() + QStringLiteral("/outside")));
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/outside"), m_p + QStringLiteral("/src/link")));
        QVERIFY(QFile::link(m_dir.path() + QStringLiteral("/nowhere"), m_p + QStringLiteral("/src/dangling")));
    }
    void init()
    {
        // Both stores are process-wide, so each test starts with no settings file and no tab bound
        // to any set.
        clearDataFolder();
        InsertSettingsStore::resetForTesting();
        InsertPermission::resetForTesting();
    }

    void setPermission_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("allowed");
        // Paths under the allowed folder count even when the folders in between don't exist yet,
        // as the second row shows.
        QTest::newRow("new file in the folder") << QStringLiteral("<p>/src/new.txt") << true;
        QTest::newRow("deeper, folders missing") << QStringLiteral("<p>/src/a/b/c.txt") << true;
        QTest::newRow("doubled separator") << QStringLiteral("<p>/src//sub/x.txt") << true;
        // Folder matching is by whole path components and exact case: the folder itself is no file
        // to write, and src2 or src.txt, which share its prefix, stay outside.
        QTest::newRow("the folder itself") << QStringLiteral("<p>/src") << false;
        QTest::newRow("sibling with a common prefix") << QStringLiteral("<p>/src2/x.txt") << false;
        QTest::newRow("file named like the folder") << QStringLiteral("<p>/src.txt") << false;
        // Dot segments are refused outright rather than resolved, so even src/./x.txt, which would
        // stay inside, is turned away.
        QTest::newRow("dot-dot escape") << QStringLiteral("<p>/src/../other.txt") << false;
        QTest::newRow("dot segment inside") << QStringLiteral("<p>/src/./x.txt") << false;
        // A link inside the folder that leads outside, or leads nowhere, is refused, so the check
        // looks at where the path really ends up.
        QTest::newRow("symbolic link out of the folder") << QStringLiteral("<p>/src/link/x.txt") << false;
        QTest::newRow("dangling symbolic link") << QStringLiteral("<p>/src/dangling") << false;
        QTest::newRow("relative path") << QStringLiteral("src/x.txt") << false;
        QTest::newRow("case difference") << QStringLiteral("<p>/SRC/x.txt") << false;
        // Allowed files match exactly; a name that only starts with the allowed file's name is
        // refused.
        QTest::newRow("allowed file") << QStringLiteral("<p>/single.txt") << true;
        QTest::newRow("beside the allowed file") << QStringLiteral("<p>/single.txt.bak") << false;
    }
    void setPermission()
    {
        QFETCH(QString, path);
        QFETCH(bool, allowed);
        // The folder is given with a trailing slash, so a stored folder ending in a separator must
        // still match the rows.
        loadSettingsWithSet({m_p + QStringLiteral("/src/")});
        FakeApplyUi ui;
        TabInsertPermission tab;
        InsertPermission::initInsertPermission(tab, kTab);
        InsertPermission::selectInsertPermission(tab, kSetId);
        path.replace(QStringLiteral("<p>"), m_p);
        QCOMPARE(InsertPermission::canWriteToPath(ui, kTab, changeFor(path)), allowed);
        // Each refusal under a chosen set raises exactly one dialog titled "Error"; an allowed
        // path raises none.
        QCOMPARE(ui.dialogs.size(), allowed ? 0 : 1);
        if (!allowed)
            QCOMPARE(ui.dialogs[0].title, QStringLiteral("Error"));
    }

    void rootFolderAllowsEverything()
    {
        // With "/" as the allowed folder, paths outside the project and paths through the outward
        // link are accepted, since both end up under the root.
        loadSettingsWithSet({QStringLiteral("/")});
        FakeApplyUi ui;
        TabInsertPermission tab;
        InsertPermission::initInsertPermission(tab, kTab);
        InsertPermission::selectInsertPermission(tab, kSetId);
        QVERIFY(InsertPermission::canWriteToPath(ui, kTab, changeFor(m_dir.path() + QStringLiteral("/outside/y.txt"))));
        QVERIFY(InsertPermission::canWriteToPath(ui, kTab, changeFor(m_p + QStringLiteral("/src/link/x.txt"))));
        // ...but never automatic writes into the program's own data.
        QVERIFY(!InsertPermission::canWriteToPath(ui, kTab, changeFor(DataFolder::root() + QStringLiteral("/x.json"))));
    }

    void choicesOtherThanASet()
    {
        loadSettingsWithSet({m_p + QStringLiteral("/src")});
        FakeApplyUi ui;
        TabInsertPermission tab;
        InsertPermission::initInsertPermission(tab, kTab);
        const CodeBlockInfo outside = changeFor(m_dir.path() + QStringLiteral("/outside/y.txt"));

        // Off: refused without a word.
        QVERIFY(!InsertPermission::canWriteToPath(ui, kTab, outside));
        // The tab was initialised but never given a choice, so it is off, and off refuses with no
        // dialog.
        QVERIFY(ui.dialogs.isEmpty());
        // An unknown tab is off too.
        QVERIFY(!InsertPermission::canWriteToPath(ui, 99, outside));

        // AI Provided Path: any absolute path, still not relative ones nor the data folder.
        InsertPermission::selectInsertPermission(tab, InsertSettings::aiProvidedPathId);
        // Absolute paths pass without any set; relative ones and the program's own data folder are
        // still refused.
        QVERIFY(InsertPermission::canWriteToPath(ui, kTab, outside));
        QVERIFY(!InsertPermission::canWriteToPath(ui, kTab, changeFor(QStringLiteral("y.txt"))));
        QVERIFY(!InsertPermission::canWriteToPath(ui, 
            kTab, changeFor(DataFolder::root() + QStringLiteral("/action_blocks_history.json"))));
        // The two refusals in AI Provided Path mode each raised a dialog, while the earlier
        // refusals in the off state added none.
        QCOMPARE(ui.dialogs.size(), 2);

        // A chosen set that no longer exists allows nothing, even while another set still lists
        // the tab from an earlier binding.
        InsertPermission::selectInsertPermission(tab, kSetId);
        // The copy keeps the old set's binding list, which holds kTab since the select above, but
        // gets a new id and the root folder; the tab still points at kSetId, which now names
        // nothing, so even the widest folder does not let it write.
        InsertSettings settings = *InsertSettingsStore::insertSettings();
        AllowedPathSet stale = settings.allowedPaths[0];
        stale.id = 42;
        stale.allowedFolders = {QStringLiteral("/")};
        settings.allowedPaths = {stale};
        QVERIFY(InsertSettingsStore::applyInsertSettings(settings));
        QVERIFY(!InsertPermission::canWriteToPath(ui, kTab, outside));
    }

    void tabBindings()
    {
        loadSettingsWithSet({m_p + QStringLiteral("/src")});
        InsertSettings *settings = InsertSettingsStore::insertSettings();
        // Bindings and the default are changed in memory through the store's pointer, as the file
        // would hold them after an earlier run left kTab listed.
        settings->allowedPaths[0].browserIdUsingThis = {kTab, 3};
        settings->defaultAllowedPathId = kSetId;

        TabInsertPermission tab;
        InsertPermission::initInsertPermission(tab, kTab);
        // A new tab takes the default set, and its id moves to the end of the binding list rather
        // than appearing twice, so {kTab, 3} becomes {3, kTab}.
        QCOMPARE(tab.selectedPathId, kSetId);
        QCOMPARE(settings->allowedPaths[0].browserIdUsingThis, (QList<qint64>{3, kTab}));
        // Tab 3 still holds the set, so the set counts as used by another tab from kTab's side.
        QVERIFY(InsertPermission::isUsedByOtherTab(settings->allowedPaths[0], kTab));

        // "In Use" again releases the set.
        InsertPermission::selectInsertPermission(tab, kSetId);
        // Selecting the set already in use is a toggle: the tab's choice goes back to zero and
        // kTab leaves the binding list, while tab 3 stays.
        QVERIFY(!tab.selectedPathId);
        QCOMPARE(settings->allowedPaths[0].browserIdUsingThis, (QList<qint64>{3}));

        InsertPermission::selectInsertPermission(tab, InsertSettings::aiProvidedPathId);
        QCOMPARE(tab.selectedPathId, InsertSettings::aiProvidedPathId);
        // The same toggle holds for AI Provided Path.
        InsertPermission::selectInsertPermission(tab, InsertSettings::aiProvidedPathId);
        QVERIFY(!tab.selectedPathId);

        // Deleting the set this tab uses turns the tab's insertion off and clears the default.
        InsertPermission::selectInsertPermission(tab, kSetId);
        // kSetId is selected again first so the deletion hits the set this tab uses.
        InsertPermission::deleteAllowedPathSet(tab, kSetId);
        QVERIFY(!tab.selectedPathId);
        QVERIFY(!settings->defaultAllowedPathId);
        QVERIFY(settings->allowedPaths.isEmpty());

        // A default that names no set is cleared by the next tab and leaves it off.
        settings->defaultAllowedPathId = 5;
        TabInsertPermission second;
        // Tab 8 is a fresh id with no earlier binding.
        InsertPermission::initInsertPermission(second, 8);
        QVERIFY(!second.selectedPathId);
        QVERIFY(!settings->defaultAllowedPathId);

        // Every change reached the file.
        const InsertSettings stored =
            InsertSettings::fromJson(JsonFile::read(InsertSettingsStore::insertSettingsFile()).json);
        // Reading the file back and comparing it with memory shows that the bindings, toggles,
        // deletion and cleared default were each saved as they happened.
        QCOMPARE(stored, *settings);
    }

    void releaseUnbindsTheTab()
    {
        loadSettingsWithSet({m_p + QStringLiteral("/src")});
        FakeApplyUi ui;
        TabInsertPermission tab;
        InsertPermission::initInsertPermission(tab, kTab);
        InsertPermission::selectInsertPermission(tab, kSetId);
        // Releasing removes kTab from the set's binding list, and from then on the check refuses
        // even a path inside the set.
        InsertPermission::releaseTabInsertPermission(tab);
        QVERIFY(InsertSettingsStore::insertSettings()->allowedPaths[0].browserIdUsingThis.isEmpty());
        QVERIFY(!InsertPermission::canWriteToPath(ui, kTab, changeFor(m_p + QStringLiteral("/src/a.txt"))));
    }

    void settingsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        // replaced means the file now holds the default settings; keptAside means the unreadable
        // content was copied beside it under a name matching *.unreadable-*.
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<bool>("keptAside");
        // Sets are stored as an object keyed by their id as text, so "12" must match the id 12
        // inside.
        const QByteArray good = "{\"default_allowed_path_id_for_startup_and_new_tab\":-1,\"allowed_paths\":{\"12\":"
                                "{\"id\":12,\"title\":\"t\",\"allowed_folders\":[\"/a\"],\"allowed_files_paths\":[],"
                                "\"browser_id_using_this\":[3]}}}";
        // A missing or blank file is replaced with defaults, but there is nothing worth keeping
        // aside.
        QTest::newRow("missing") << QByteArray() << true << false;
        QTest::newRow("blank") << QByteArray("  ") << true << false;
        QTest::newRow("written by us") << good << false << false;
        // A key that isn't an integer, a set without a title or a member of the wrong type makes
        // the whole file unreadable: it is kept aside and replaced.
        QTest::newRow("member name no integer")
            << QByteArray("{\"allowed_paths\":{\"x\":{\"id\":1,\"title\":\"t\"}}}") << true << true;
        QTest::newRow("set without title") << QByteArray("{\"allowed_paths\":{\"1\":{\"id\":1}}}") << true << true;
        QTest::newRow("folder not text")
            << QByteArray("{\"allowed_paths\":{\"1\":{\"id\":1,\"title\":\"t\",\"allowed_folders\":[1]}}}") << true
            << true;
        QTest::newRow("default not integer")
            << QByteArray("{\"default_allowed_path_id_for_startup_and_new_tab\":\"1\"}") << true << true;
        // Explicit nulls read as empty settings and leave the file untouched.
        QTest::newRow("nulls")
            << QByteArray("{\"default_allowed_path_id_for_startup_and_new_tab\":null,\"allowed_paths\":null}") << false
            << false;
    }
    void settingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, replaced);
        QFETCH(bool, keptAside);
        const QString file = InsertSettingsStore::insertSettingsFile();
        // Only the missing row yields a null array, so only there is no file written; the blank
        // row writes two spaces.
        if (!content.isNull())
            QVERIFY(writeFile(file, content));
        QVERIFY(InsertSettingsStore::loadInsertSettings().isFinished());
        QVERIFY(InsertSettingsStore::insertSettings());
        // The default settings as the store writes them: a null default id and an empty object of
        // sets.
        const QByteArray defaults = "{\"default_allowed_path_id_for_startup_and_new_tab\":null,\"allowed_paths\":{}}";
        if (replaced) {
            QCOMPARE(readFile(file), defaults);
            QCOMPARE(*InsertSettingsStore::insertSettings(), InsertSettings());
        } else {
            QCOMPARE(readFile(file), content);
            // What we read we write back the same.
            QVERIFY(InsertSettingsStore::saveInsertSettings());
            // Skipped for the nulls row, whose empty settings are written with an empty object
            // instead of null, so its bytes are not expected to come back the same.
            if (content.contains("allowed_paths\":{"))
                QCOMPARE(readFile(file), content);
        }
        // Counts the copies set aside in the data folder: one for each unreadable row, none
        // otherwise.
        QCOMPARE(QDir(dataFolder()).entryList({QStringLiteral("*.unreadable-*")}).size(), keptAside ? 1 : 0);
    }

    void normalizedKeys_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        // An empty path yields "."; doubled and trailing separators go, "." and ".." are resolved
        // by text alone, the root keeps its slash, and case is kept.
        QTest::newRow("empty") << QString() << QStringLiteral(".");
        QTest::newRow("doubled and trailing") << QStringLiteral("/a//b/") << QStringLiteral("/a/b");
        QTest::newRow("dots") << QStringLiteral("/a/./b/../c") << QStringLiteral("/a/c");
        QTest::newRow("root stays") << QStringLiteral("/") << QStringLiteral("/");
        // The literal holds two backslashes, compared as ordinary characters rather than
        // separators.
        QTest::newRow("backslash is a character") << QStringLiteral("/a\\\\b") << QStringLiteral("/a\\\\b");
        QTest::newRow("case kept") << QStringLiteral("/A/b") << QStringLiteral("/A/b");
    }
    void normalizedKeys()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QCOMPARE(normalizeFilePath(path), key);
    }
};

QTEST_GUILESS_MAIN(TestInsertPermission)
#include "tst_insertpermission.moc"
