/*
 * Checks that each of eleven stores either saves whole or leaves its old file when the disk runs
 * out of room. Each data row picks a store through store(), loads it, checks that a save with no
 * limit works, and then saves again under a room limit that grows from zero bytes. The limit is
 * either a DiskRoom on ".json" files or a FileSizeLimit. After each try dataFiles() snapshots the
 * data folder. A failed save must leave that snapshot unchanged, and the first save that succeeds
 * must leave every file reading back as JSON, which ends the loop.
 */
#include "DiskRoom.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "apply/InsertSettingsStore.h"
#include "backup/BackupPathStore.h"
#include "browser/DefaultUrlStore.h"
#include "browser/FavouritesStore.h"
#include "browser/PinnedTabsStore.h"
#include "common/JsonFile.h"
#include "send/ShortcutKeySettingsStore.h"
#include "shell/LayoutRepository.h"
#include "shell/UserPreferences.h"
#include "shell/WindowPinSettings.h"
#include "workspace/ExtensionFilter.h"
#include "workspace/WorkspaceStore.h"

#include <QDirIterator>
#include <QtTest>
#include <functional>

namespace {

// Every file of the data folder with its bytes, temporary files included.
QMap<QString, QByteArray> dataFiles()
{
    // Keyed by path, so comparing two snapshots catches a changed file, a removed one and a new
    // one, such as a leftover temporary file.
    QMap<QString, QByteArray> files;
    // QDir::Hidden brings in dot-named files and Subdirectories brings in files in nested folders,
    // so a stray temporary file anywhere under the data folder shows up.
    QDirIterator it(TestSupport::dataFolder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, TestSupport::readFile(path));
    }
    return files;
}

// A store reduced to two callbacks: load reads it into memory, and save reports whether the write
// succeeded.
struct Store
{
    std::function<void()> load;
    std::function<bool()> save;
};

// Indices 0 to 9 pick a store, and anything else falls to favourites, which the data rows reach
// with 10; the order must match the names array in the _data function.
Store store(int which)
{
    switch (which) {
    case 0:
        return {[] { UserPreferences::load(); }, [] { return UserPreferences::save(); }};
    case 1:
        // Window pin settings have nothing to load, and each save writes the same fixed value.
        return {[] {}, [] { return WindowPinSettings::save(WindowPinSettings{true}); }};
    case 2:
        // A new address each time: setting the address it already has writes nothing.
        return {[] { DefaultUrlStore::loadDefaultUrl(); },
                [] {
                    // The counter is static, so it carries over between calls and rows: the first
                    // call sets .../1, the next .../2, and so on.
                    static int n = 0;
                    return DefaultUrlStore::setDefaultUrl(QStringLiteral("https://example.com/") +
                                                          QString::number(++n));
                }};
    case 3:
        return {[] { PinnedTabsStore::loadPinnedTabs(); }, [] { return PinnedTabsStore::savePinnedTabs({}); }};
    case 4:
        return {[] { LayoutRepository::loadLayout(); }, [] { return LayoutRepository::saveLayout(); }};
    case 5:
        return {[] { ShortcutKeySettingsStore::loadShortcutSettings(); },
                [] {
                    // Saves back whatever the store holds after its load, so the bytes differ from
                    // the old file only if the write changes them.
                    return ShortcutKeySettingsStore::saveShortcutSettings(
                        ShortcutKeySettingsStore::currentShortcutSettings().value());
                }};
    case 6:
        // The load returns something to wait on, and waiting keeps the first save from running
        // before the load has finished.
        return {[] { InsertSettingsStore::loadInsertSettings().waitForFinished(); },
                [] { return InsertSettingsStore::saveInsertSettings(); }};
    case 7:
        return {[] { WorkspaceStore::loadWorkspaces(); }, [] { return WorkspaceStore::saveWorkspaces(); }};
    case 8:
        return {[] { ExtensionFilter::loadExtensionSettings(); },
                [] { return ExtensionFilter::saveExtensionSettings(); }};
    case 9:
        return {[] { BackupPathStore::loadBackupPathSettings(); },
                [] { return BackupPathStore::saveBackupPathSettings(); }};
    default:
        // Its save keeps quiet about a failure: whether the file was replaced tells.
        return {[] { FavouritesStore::loadFavourites(); },
                [] {
                    static int n = 0;
                    const QMap<QString, QByteArray> before = dataFiles();
                    FavouritesStore::saveFavourites({QStringLiteral("https://example.com/") + QString::number(++n)});
                    // Success means some file in the folder changed; the address differs on every
                    // call, so a save that really went through always changes bytes.
                    return dataFiles() != before;
                }};
    }
}

} // namespace

// Each store saved on a disk that fills at any byte of its file: a save reported made has every
// file whole, and a failed one leaves the old file byte for byte and no temporary file.
class TestStoresOnAFullDisk : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Starts each row from an empty data folder and resets the testing state of three stores,
        // so nothing from the previous row carries over.
        TestSupport::clearDataFolder();
        InsertSettingsStore::resetForTesting();
        BackupPathStore::resetForTesting();
        ShortcutKeySettingsStore::resetForTesting();
    }

    void aSaveIsWholeOrLeavesTheOldFile_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("sizeLimit");
        const char *names[] = {"preferences",   "window pin",      "default url", "pinned tabs",        "layout",
                               "shortcut keys", "insert settings", "workspaces",  "extension settings", "backup paths",
                               "favourites"};
        // Eleven names with two rows each make 22 rows, and i is both the row label's index and
        // the store index passed to store().
        for (int i = 0; i < 11; ++i) {
            QTest::addRow("%s, full disk", names[i]) << i << false;
            QTest::addRow("%s, file size limit", names[i]) << i << true;
        }
    }
    void aSaveIsWholeOrLeavesTheOldFile()
    {
        QFETCH(int, which);
        QFETCH(bool, sizeLimit);
        const Store s = store(which);
        // The unlimited save must succeed first, so that a real old file exists for a failed save
        // to be compared against.
        s.load();
        QVERIFY(s.save());
        bool saved = false;
        // Room grows by one byte per try and the loop stops at the first success; 100000 caps the
        // loop, and the QVERIFY at the end fails if the cap is reached.
        for (qint64 room = 0; !saved && room < 100000; ++room) {
            const QMap<QString, QByteArray> before = dataFiles();
            if (sizeLimit) {
                // The limit exists only inside this branch, so it covers just this one save and
                // the snapshots are taken without it.
                const FileSizeLimit limit{rlim_t(room)};
                saved = s.save();
            } else {
                // Scoped like the size limit: only ".json" files are held to room bytes, and only
                // during this save.
                const DiskRoom disk(QStringLiteral(".json"), room);
                saved = s.save();
            }
            const QMap<QString, QByteArray> after = dataFiles();
            if (!saved) {
                // Compares the whole folder, so a partial write and a left-behind temporary file
                // both fail here.
                QVERIFY2(after == before,
                         qPrintable(QStringLiteral("room %1: a failed save changed a file").arg(room)));
                continue;
            }
            // Every file is read back, not only the store's own file.
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                QVERIFY2(JsonFile::read(it.key()).status == JsonFile::Status::Parsed,
                         qPrintable(QStringLiteral("room %1: %2 does not read back").arg(room).arg(it.key())));
            }
            // Nothing saved in less room than the file needs.
            QVERIFY(room > 0);
        }
        // False here means no room below the cap let the save succeed.
        QVERIFY(saved);
    }
};

QTEST_GUILESS_MAIN(TestStoresOnAFullDisk)
#include "tst_storesonafulldisk.moc"
