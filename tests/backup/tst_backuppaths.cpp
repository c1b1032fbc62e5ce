/*
 * Tests BackupPathStore, which loads and saves a JSON settings file of backup path options and a
 * default option id, and binds tab ids to those options. Most tests go through loadFile: they
 * clear the data folder, write the file, reset the store's in-memory state, and then load. They
 * then check both the settings returned by backupPathSettings() and the exact bytes on disk. The
 * bytes matter because each binding change saves at once and the file is compared as text. The
 * cases cover unusable content being replaced, file order being kept, tabs moving between options,
 * option deletion and the editor's save path.
 */
#include "TestSupport.h"
#include "backup/BackupPathStore.h"

#include <QDir>
#include <QtTest>

namespace {
// Exact bytes of a freshly written settings file. The comparison is byte-for-byte, so the output
// must be compact, put the default id before the options map, and write an empty map as {}.
const QByteArray kDefaults =
    "{\"default_option_id_for_startup_and_new_tab\":null,\"backup_folder_paths_and_file_paths\":{}}";

QString settingsPath()
{
    return TestSupport::dataPath(QStringLiteral("backup_paths.json"));
}

// Copies set aside from unusable files keep the settings file name plus a suffix, so the wildcard
// finds them. The tests expect either none or exactly one, which holds because the folder is
// cleared before each load.
QStringList keptCopies()
{
    return QDir(TestSupport::dataFolder()).entryList({QStringLiteral("backup_paths.json.unreadable-*")});
}

// The order matters. Clearing first removes files and kept copies left by an earlier test.
// Resetting before the load makes the store read this file instead of keeping settings already in
// memory. A failing QVERIFY returns only from this helper, so the caller's own checks then fail
// too.
void loadFile(const QByteArray &bytes)
{
    TestSupport::clearDataFolder();
    TestSupport::writeFile(settingsPath(), bytes);
    BackupPathStore::resetForTesting();
    QVERIFY(BackupPathStore::loadBackupPathSettings());
}
} // namespace

class TestBackupPaths : public QObject
{
    Q_OBJECT
private slots:
    // With no file present, the load still succeeds: it writes kDefaults to disk and exposes no
    // options and no default.
    void missingFileIsCreatedWithDefaults()
    {
        TestSupport::clearDataFolder();
        BackupPathStore::resetForTesting();
        QVERIFY(BackupPathStore::loadBackupPathSettings());
        QCOMPARE(TestSupport::readFile(settingsPath()), kDefaults);
        QVERIFY(BackupPathStore::backupPathSettings()->options.isEmpty());
        QVERIFY(!BackupPathStore::backupPathSettings()->defaultOptionId);
    }

    // Only whitespace content is replaced without keeping a copy. Every other row is set aside
    // first: invalid JSON, a non-object top level, a non-numeric map key, a missing title, a
    // string default id and a string tab id.
    void unusableFileIsKeptAndReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("kept");
        QTest::newRow("blank") << QByteArray(" \n ") << false;
        QTest::newRow("json null") << QByteArray("null") << true;
        QTest::newRow("array") << QByteArray("[]") << true;
        QTest::newRow("broken") << QByteArray("{\"default") << true;
        QTest::newRow("key not a number")
            << QByteArray("{\"backup_folder_paths_and_file_paths\":{\"x1\":{\"id\":1,\"title\":\"A\"}}}") << true;
        QTest::newRow("no title") << QByteArray("{\"backup_folder_paths_and_file_paths\":{\"1\":{\"id\":1}}}") << true;
        QTest::newRow("default not an integer")
            << QByteArray("{\"default_option_id_for_startup_and_new_tab\":\"1\"}") << true;
        QTest::newRow("tab id not an integer")
            << QByteArray("{\"backup_folder_paths_and_file_paths\":{\"1\":{\"id\":1,\"title\":\"A\","
                          "\"browser_id_using_this\":[\"4\"]}}}")
            << true;
    }
    // Whatever the input, the file ends up as kDefaults with no options loaded. When a copy is
    // kept, its bytes must equal the input unchanged.
    void unusableFileIsKeptAndReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, kept);
        loadFile(content);
        QCOMPARE(TestSupport::readFile(settingsPath()), kDefaults);
        QVERIFY(BackupPathStore::backupPathSettings()->options.isEmpty());
        const QStringList copies = keptCopies();
        QCOMPARE(copies.size(), kept ? 1 : 0);
        if (kept)
            QCOMPARE(TestSupport::readFile(TestSupport::dataPath(copies.first())), content);
    }

    // The file lists option "20" before "10" and puts the default key last. The load keeps file
    // order rather than sorting, so index 0 is id 20.
    void fileOrderIsKeptAndSavedWithMissingKeysFilled()
    {
        loadFile("{\"backup_folder_paths_and_file_paths\":{"
                 "\"20\":{\"id\":20,\"title\":\"B\",\"allowed_folders\":[\"/b\"],\"allowed_files\":null},"
                 "\"10\":{\"title\":\"A\",\"id\":10,\"allowed_files\":[\"/a.txt\"],\"browser_id_using_this\":[3]}},"
                 "\"default_option_id_for_startup_and_new_tab\":10}");
        BackupPathSettings *settings = BackupPathStore::backupPathSettings();
        QCOMPARE(settings->options.size(), 2);
        QCOMPARE(settings->options.at(0).id, 20);
        QCOMPARE(settings->defaultOptionId, std::optional<qint64>(10));

        // Replacing an option keeps its place; a new one goes last.
        BackupPathOption edited = settings->options.at(0);
        edited.title = QStringLiteral("B2");
        settings->putPathOption(edited);
        settings->putPathOption(BackupPathOption{5, QStringLiteral("C"), {}, {}, {}});
        QVERIFY(BackupPathStore::saveBackupPathSettings());
        const QByteArray expected =
            "{\"default_option_id_for_startup_and_new_tab\":10,\"backup_folder_paths_and_file_paths\":{"
            "\"20\":{\"id\":20,\"title\":\"B2\",\"allowed_folders\":[\"/b\"],\"allowed_files\":[],"
            "\"browser_id_using_this\":[]},"
            "\"10\":{\"id\":10,\"title\":\"A\",\"allowed_folders\":[],\"allowed_files\":[\"/a.txt\"],"
            "\"browser_id_using_this\":[3]},"
            "\"5\":{\"id\":5,\"title\":\"C\",\"allowed_folders\":[],\"allowed_files\":[],\"browser_id_using_this\":[]}}"
            "}";
        QCOMPARE(TestSupport::readFile(settingsPath()), expected);
    }

    // After resetForTesting nothing is loaded, so saving fails and writes nothing. This leaves the
    // file's earlier bytes on disk instead of replacing them with defaults.
    void saveWithoutLoadedSettingsKeepsTheFile()
    {
        loadFile("{\"backup_folder_paths_and_file_paths\":{\"1\":{\"id\":1,\"title\":\"A\"}}}");
        const QByteArray before = TestSupport::readFile(settingsPath());
        BackupPathStore::resetForTesting();
        QVERIFY(!BackupPathStore::saveBackupPathSettings());
        QCOMPARE(TestSupport::readFile(settingsPath()), before);
    }

    // Tab 4 is listed in both options, so the lookup returns the first option in file order.
    void newTabsBindToTheDefault()
    {
        // Tab 4 is a stale id in both options; the default is option 2.
        loadFile("{\"default_option_id_for_startup_and_new_tab\":2,\"backup_folder_paths_and_file_paths\":{"
                 "\"1\":{\"id\":1,\"title\":\"A\",\"browser_id_using_this\":[4,7]},"
                 "\"2\":{\"id\":2,\"title\":\"B\",\"browser_id_using_this\":[4]}}}");
        QCOMPARE(BackupPathStore::findBackupPathOptionForTab(4)->id, 1); // first in file order
        // Binding to the default first removes tab 4 from every option, which leaves option 1 with
        // [7]. It then adds the tab to option 2 and saves immediately, as the file check shows.
        QCOMPARE(BackupPathStore::bindTabToDefaultOption(4), std::optional<qint64>(2));
        BackupPathSettings *settings = BackupPathStore::backupPathSettings();
        QCOMPARE(settings->option(1)->browser_id_using_this, QList<qint64>{7});
        QCOMPARE(settings->option(2)->browser_id_using_this, QList<qint64>{4});
        QVERIFY(TestSupport::readFile(settingsPath()).contains("\"browser_id_using_this\":[4]"));

        // A default that names no option is cleared, saved, and binds nothing.
        settings->defaultOptionId = 99;
        QCOMPARE(BackupPathStore::bindTabToDefaultOption(8), std::nullopt);
        QVERIFY(!settings->defaultOptionId);
        QVERIFY(
            TestSupport::readFile(settingsPath()).startsWith("{\"default_option_id_for_startup_and_new_tab\":null"));
        QCOMPARE(BackupPathStore::findBackupPathOptionForTab(8), std::nullopt);

        // Closing tab 4 drops it from option 2, its only remaining binding, and the save writes
        // that list as [].
        BackupPathStore::unbindClosedTab(4);
        QCOMPARE(BackupPathStore::findBackupPathOptionForTab(4), std::nullopt);
        QVERIFY(TestSupport::readFile(settingsPath()).contains("\"browser_id_using_this\":[]"));
    }

    // bindTabToBackupPathOption(tab, option, flag): with false, tab 4 moves from option 1 to
    // option 2. With true and the same option, the tab ends up bound to nothing. An option id that
    // does not exist (3) leaves the tab unbound.
    void useAndCancel()
    {
        loadFile("{\"backup_folder_paths_and_file_paths\":{"
                 "\"1\":{\"id\":1,\"title\":\"A\",\"browser_id_using_this\":[4]},"
                 "\"2\":{\"id\":2,\"title\":\"B\"}}}");
        BackupPathStore::bindTabToBackupPathOption(4, 2, false);
        QCOMPARE(BackupPathStore::findBackupPathOptionForTab(4)->id, 2);
        QVERIFY(BackupPathStore::backupPathSettings()->option(1)->browser_id_using_this.isEmpty());
        BackupPathStore::bindTabToBackupPathOption(4, 2, true);
        QCOMPARE(BackupPathStore::findBackupPathOptionForTab(4), std::nullopt);
        // Use of an option deleted meanwhile binds nothing.
        BackupPathStore::bindTabToBackupPathOption(4, 3, false);
        QCOMPARE(BackupPathStore::findBackupPathOptionForTab(4), std::nullopt);
    }

    // Option 1 is the default and is used by tabs 4 and 5, so deleting it from tab 4 is refused
    // while tab 5 still uses it. Once tab 5 moves to option 2 (which then holds [4, 5]), the
    // deletion is allowed. Deleting with tab 4 removes option 1, clears the default, and also
    // takes tab 4 out of option 2, leaving [5].
    void deletingAnOption()
    {
        loadFile("{\"default_option_id_for_startup_and_new_tab\":1,\"backup_folder_paths_and_file_paths\":{"
                 "\"1\":{\"id\":1,\"title\":\"A\",\"browser_id_using_this\":[4,5]},"
                 "\"2\":{\"id\":2,\"title\":\"B\",\"browser_id_using_this\":[4]}}}");
        BackupPathSettings *settings = BackupPathStore::backupPathSettings();
        // Another tab uses the default option: refused from tab 4, allowed once only tab 4 uses it.
        QVERIFY(!BackupPathStore::canDeleteOption(*settings->option(1), 4));
        BackupPathStore::bindTabToBackupPathOption(5, 2, false);
        QVERIFY(BackupPathStore::canDeleteOption(*settings->option(1), 4));
        BackupPathStore::deletePathOption(1, 4, true);
        QVERIFY(!settings->contains(1));
        QVERIFY(!settings->defaultOptionId);
        QCOMPARE(settings->option(2)->browser_id_using_this, QList<qint64>{5});
    }

    // putEditedOption returns an error message, or an empty string on success. A title of only
    // spaces is rejected even when paths are given, and empty folder and file lists are rejected
    // together. On success the title is trimmed, " A2 " becomes "A2", and the option keeps id 1,
    // its place and its tab binding {4}. Passing nullptr as the original appends a new option with
    // an id above both existing ones.
    void editorSave()
    {
        loadFile("{\"backup_folder_paths_and_file_paths\":{"
                 "\"1\":{\"id\":1,\"title\":\"A\",\"allowed_files\":[\"/a\"],\"browser_id_using_this\":[4]},"
                 "\"2\":{\"id\":2,\"title\":\"B\"}}}");
        BackupPathSettings *settings = BackupPathStore::backupPathSettings();
        const BackupPathOption first = *settings->option(1);
        QCOMPARE(BackupPathStore::putEditedOption(&first, QStringLiteral("   "), {QStringLiteral("/f")}, {}),
                 QStringLiteral("Title cannot be empty"));
        QCOMPARE(BackupPathStore::putEditedOption(&first, QStringLiteral("A2"), {}, {}),
                 QStringLiteral("Please select at least one folder or file"));
        QCOMPARE(BackupPathStore::putEditedOption(&first, QStringLiteral(" A2 "), {QStringLiteral("/f")}, {}),
                 QString());
        QCOMPARE(settings->options.at(0), (BackupPathOption{1, QStringLiteral("A2"), {QStringLiteral("/f")}, {}, {4}}));
        QCOMPARE(BackupPathStore::putEditedOption(nullptr, QStringLiteral("C"), {}, {QStringLiteral("/c")}), QString());
        QCOMPARE(settings->options.size(), 3);
        QCOMPARE(settings->options.last().title, QStringLiteral("C"));
        QVERIFY(settings->options.last().id > 2);
    }

    // Tabs bound and unbound while the editor was open keep their bindings when it saves.
    void editorSaveKeepsBindingsMadeMeanwhile()
    {
        // The snapshot "opened" still lists tab 4 for option 1. In the meantime tab 5 is bound to
        // option 1 and tab 4 moves to option 2. Saving the snapshot takes option 1's current
        // bindings [5] instead of the snapshot's [4], and option 2 keeps [6, 4].
        loadFile("{\"backup_folder_paths_and_file_paths\":{"
                 "\"1\":{\"id\":1,\"title\":\"A\",\"allowed_files\":[\"/a\"],\"browser_id_using_this\":[4]},"
                 "\"2\":{\"id\":2,\"title\":\"B\",\"browser_id_using_this\":[6]}}}");
        BackupPathSettings *settings = BackupPathStore::backupPathSettings();
        const BackupPathOption opened = *settings->option(1);
        BackupPathStore::bindTabToBackupPathOption(5, 1, false);
        BackupPathStore::bindTabToBackupPathOption(4, 2, false);
        QCOMPARE(BackupPathStore::putEditedOption(&opened, QStringLiteral("A2"), {QStringLiteral("/f")}, {}),
                 QString());
        QCOMPARE(settings->option(1)->browser_id_using_this, QList<qint64>{5});
        QCOMPARE(settings->option(2)->browser_id_using_this, (QList<qint64>{6, 4}));

        // An option deleted meanwhile comes back without the tabs now bound elsewhere.
        const BackupPathOption edited = *settings->option(1);
        // Option 1 is removed directly while the snapshot "edited" lists tab 5. Tab 5 then moves
        // to option 2, so the recreated option 1 has no tabs.
        settings->removeOption(1);
        BackupPathStore::bindTabToBackupPathOption(5, 2, false);
        QCOMPARE(BackupPathStore::putEditedOption(&edited, QStringLiteral("A3"), {QStringLiteral("/f")}, {}),
                 QString());
        QCOMPARE(settings->option(1)->browser_id_using_this, QList<qint64>{});
    }
};

QTEST_GUILESS_MAIN(TestBackupPaths)
#include "tst_backuppaths.moc"
