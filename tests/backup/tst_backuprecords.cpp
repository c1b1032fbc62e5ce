/*
 * Tests BackupStore's reading, renaming, flagging, deleting and watching of backups, together with
 * the JSON form of BackupZip records and NativeName's byte-preserving names. Each backup is a
 * folder under root() holding a zip and a backup.json record. Tests seed folders with seedBackup,
 * call loadAndWait to list them, and then act on the listed BackupZipPtr objects. Renames and
 * collected toggles finish on a worker thread and report through a callback, so the helpers poll
 * the event loop until it fires. Watch tests write to disk and wait for the store's list or the
 * held records to follow. init gives each test a new store and an empty data folder.
 */
#include "BackupTestSupport.h"
#include "backup/BackupFolderWatcher.h"
#include "backup/BackupStore.h"
#include "backup/NativeName.h"

#include <QtTest>
#include <optional>

using namespace BackupTestSupport;

namespace {
// The result of parseIso is ignored, so an unparsable string yields a default-constructed
// LocalTime.
LocalTime at(const QString &iso)
{
    LocalTime t;
    LocalTime::parseIso(iso, &t);
    return t;
}

// The collected flag marks a record that the keep-latest test expects to survive trimming by age.
BackupZip recordAt(const QString &iso, bool collected = false)
{
    BackupZip r;
    r.created_time = at(iso);
    r.collected = collected;
    return r;
}
// The store's saves land in a worker: these wait for their outcome.
QString renamed(BackupStore &store, const BackupZipPtr &record, const QString &name)
{
    // message stays empty until the callback runs. QTRY_VERIFY processes events while polling,
    // which lets the worker's result arrive. The macro is wrapped in a void lambda because, on
    // failure, it returns from the function it is in, and this helper returns a QString. On
    // timeout "(no outcome)" comes back, so the caller's comparison fails with a readable value.
    std::optional<QString> message;
    store.renameBackup(record, name, nullptr, [&](const QString &m) { message = m; });
    [&] { QTRY_VERIFY(message.has_value()); }();
    return message.value_or(QStringLiteral("(no outcome)"));
}

QString toggled(BackupStore &store, const BackupZipPtr &record)
{
    // Same waiting pattern as renamed. An empty string means the toggle was saved without error.
    std::optional<QString> error;
    store.toggleCollected(record, nullptr, [&](const QString &e) { error = e; });
    [&] { QTRY_VERIFY(error.has_value()); }();
    return error.value_or(QStringLiteral("(no outcome)"));
}
} // namespace

class TestBackupRecords : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function. Replacing the store drops any list or watch from the
    // previous test before the folder is emptied.
    void init()
    {
        m_store = std::make_unique<BackupStore>();
        TestSupport::clearDataFolder();
    }

    // toJson writes keys in a fixed order, whatever order the fields were set in. created_time
    // keeps six fractional digits, and unset fields are written with their defaults: is_processing
    // false, allowed_files [] and collected false. Reading the JSON back and writing it again
    // gives identical JSON.
    void recordFileKeepsKeyOrder()
    {
        BackupZip r;
        r.user_label = QStringLiteral("L");
        r.file_path = QStringLiteral("/d/v0 A/A.zip");
        r.file_name = QStringLiteral("A.zip");
        r.created_time = at(QStringLiteral("2025-03-05T14:07:09.123456"));
        r.size = 1536;
        r.user_prompt = QStringLiteral("fix it");
        r.key_id_value_original_path.insert(QStringLiteral("k"), QStringLiteral("/src/a.txt"));
        r.allowed_folders = {QStringLiteral("/src")};
        const QByteArray expected =
            "{\"user_label\":\"L\",\"file_path\":\"/d/v0 A/A.zip\",\"file_name\":\"A.zip\","
            "\"created_time\":\"2025-03-05T14:07:09.123456\",\"size\":1536,\"is_processing\":false,"
            "\"user_prompt\":\"fix it\",\"key_id_value_original_path\":{\"k\":\"/src/a.txt\"},"
            "\"allowed_folders\":[\"/src\"],\"allowed_files\":[],\"collected\":false}";
        QCOMPARE(JsonFile::dump(r.toJson()), expected);
        BackupZip back;
        QVERIFY(BackupZip::fromJson(r.toJson(), &back, nullptr));
        QCOMPARE(back.toJson(), r.toJson());
    }

    // The file map is written in key order; keys that only differ in unpaired surrogates become
    // the same UTF-8 and share one entry, the later value winning, as a JSON object's keys do.
    void fileMapKeysInOrderAndMerged_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("plain") << QStringList{QStringLiteral("b-2"), QStringLiteral("a-1"), QStringLiteral("c-3")};
        QTest::newRow("unpaired surrogates")
            << QStringList{QStringLiteral("x") + QChar(0xD800), QStringLiteral("x") + QChar(0xDC00),
                           QStringLiteral("x") + QChar(0xFFFD), QStringLiteral("y")};
        QTest::newRow("a pair is an ordinary character")
            << QStringList{QStringLiteral("\U0001F600"), QStringLiteral("k")};
    }
    // The expected object is built by iterating the record's own map and converting each key with
    // stdstr. Keys that convert to the same UTF-8 therefore collapse to one entry there, just as
    // they must in toJson's output.
    void fileMapKeysInOrderAndMerged()
    {
        QFETCH(QStringList, keys);
        BackupZip r;
        OrderedJson expected = OrderedJson::object();
        for (const QString &key : keys)
            r.key_id_value_original_path.insert(key, QStringLiteral("/src/") + QString::number(keys.indexOf(key)));
        for (auto it = r.key_id_value_original_path.cbegin(); it != r.key_id_value_original_path.cend(); ++it)
            expected[stdstr(it.key())] = stdstr(it.value());
        QCOMPARE(QString::fromStdString(r.toJson()["key_id_value_original_path"].dump()),
                 QString::fromStdString(expected.dump()));
    }

    // Seven entries are written, and only v0, v1 and v5 are expected in the list. The list is
    // sorted before comparing because the store's order is not under test. Labels fall back to the
    // zip's file name, for example "v1 NoLabel.zip".
    void loadListsOnlyUsableRecords()
    {
        seedBackup(QStringLiteral("v0 Good"), recordAt(QStringLiteral("2025-01-01T00:00:00.000")));
        // Without "user_label" the label is the file name.
        const BackupZipPtr unlabelled = seedBackup(QStringLiteral("v1 NoLabel"), BackupZip());
        OrderedJson json = unlabelled->toJson();
        json.erase("user_label");
        JsonFile::write(root() + QStringLiteral("/v1 NoLabel/backup.json"), json);
        // "size" as a string rejects the record.
        const BackupZipPtr stringSize = seedBackup(QStringLiteral("v2 StringSize"), BackupZip());
        json = stringSize->toJson();
        json["size"] = "12";
        JsonFile::write(root() + QStringLiteral("/v2 StringSize/backup.json"), json);
        // A blank record and a record whose zip is gone.
        TestSupport::writeFile(root() + QStringLiteral("/v3 Blank/backup.json"), " \n");
        const BackupZipPtr gone = seedBackup(QStringLiteral("v4 Gone"), BackupZip());
        // Removing the zip leaves a readable record that points at a missing file, and that record
        // is dropped from the list.
        QFile::remove(gone->file_path);
        // Left "processing" by a crash: it is not running here, so it does not block restores.
        BackupZip stale;
        stale.is_processing = true;
        seedBackup(QStringLiteral("v5 Stale"), stale);
        // A JSON file lying loose in the root is not a backup folder's record and must not be
        // listed.
        TestSupport::writeFile(root() + QStringLiteral("/loose.json"), "{}");

        loadAndWait(*m_store);
        QStringList loaded = labels(m_store->backupList());
        loaded.sort();
        QCOMPARE(loaded, (QStringList{QStringLiteral("v0 Good.zip"), QStringLiteral("v1 NoLabel.zip"),
                                      QStringLiteral("v5 Stale.zip")}));
        // A record saved with is_processing true does not count as processing in this store.
        QVERIFY(!m_store->isAnyBackupProcessing());
    }

    // An empty message means the rename succeeded. "Notes.ZIP" keeps its suffix in any case, "v2"
    // gains ".zip", and "A" renames the zip to its own current name without error. A "/" is
    // refused, and so is a name whose zip already exists in the folder.
    void rename_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("zip suffix in any case") << "Notes.ZIP"
                                                << ""
                                                << "Notes.ZIP";
        QTest::newRow("suffix added") << "v2"
                                      << ""
                                      << "v2.zip";
        QTest::newRow("same name") << "A"
                                   << ""
                                   << "A.zip";
        QTest::newRow("separator") << "a/b"
                                   << "Error renaming backup: A backup name cannot contain \"/\""
                                   << "A.zip";
        QTest::newRow("taken") << "Other"
                               << "A backup with this name already exists"
                               << "A.zip";
    }
    void rename()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, fileName);
        BackupZip seed;
        seed.file_name = QStringLiteral("A.zip");
        seedBackup(QStringLiteral("v0 A"), seed);
        // A second zip in the same folder gives the "taken" row a clash. Its bytes are checked
        // afterwards so that no row overwrites it.
        TestSupport::writeFile(root() + QStringLiteral("/v0 A/Other.zip"), "other");
        loadAndWait(*m_store);
        const BackupZipPtr record = m_store->backupList().first();

        QCOMPARE(renamed(*m_store, record, name), message);
        const QString folder = root() + QStringLiteral("/v0 A/");
        QCOMPARE(record->file_path, folder + fileName);
        QVERIFY(QFileInfo(folder + fileName).isFile());
        QCOMPARE(TestSupport::readFile(folder + QStringLiteral("Other.zip")), QByteArray("other"));
        // file_name is unchanged on every row. user_label becomes the typed name on success ("v2",
        // not "v2.zip") and otherwise keeps "A.zip".
        QCOMPARE(record->file_name, QStringLiteral("A.zip"));
        QCOMPARE(record->user_label, message.isEmpty() ? name : QStringLiteral("A.zip"));
        BackupZip saved;
        // The record file re-read from disk must match the in-memory record, which shows the
        // rename saved both the path and the label.
        QVERIFY(BackupZip::fromJson(JsonFile::read(folder + QStringLiteral("backup.json")).json, &saved, nullptr));
        QCOMPARE(saved.file_path, record->file_path);
        QCOMPARE(saved.user_label, record->user_label);
    }

    // The zip is removed before anything is loaded, so the rename reports the missing file instead
    // of moving it.
    void renameOfAMissingZip()
    {
        const BackupZipPtr record = seedBackup(QStringLiteral("v0 A"), BackupZip());
        QFile::remove(record->file_path);
        QCOMPARE(renamed(*m_store, record, QStringLiteral("B")), QStringLiteral("Backup file does not exist"));
    }

    // A normal delete removes the whole backup folder, including its subfolder. Two copies of the
    // record point elsewhere: one at a path outside root, the other at a path that starts under
    // root but climbs out with "..". Both must be refused with the same message, leaving root and
    // the outside file intact.
    void deleteStaysInsideTheBackupsFolder()
    {
        const BackupZipPtr record = seedBackup(QStringLiteral("v0 A"), BackupZip());
        TestSupport::writeFile(root() + QStringLiteral("/v0 A/sub/extra.txt"), "x");
        const QString outside = TestSupport::dataPath(QStringLiteral("keep/me.zip"));
        TestSupport::writeFile(outside, "mine");
        auto elsewhere = std::make_shared<BackupZip>(*record);
        elsewhere->file_path = outside;
        auto dotted = std::make_shared<BackupZip>(*record);
        dotted->file_path = root() + QStringLiteral("/v0 A/../../keep/me.zip");
        BackupStore &store = *m_store;
        loadAndWait(store);

        // The loaded list holds its own objects, not the one returned by seedBackup, so the record
        // is found by name.
        const auto loaded =
            std::find_if(store.backupList().cbegin(), store.backupList().cend(),
                         [](const BackupZipPtr &r) { return r->file_name == QStringLiteral("v0 A.zip"); });
        QVERIFY(store.deleteBackup(*loaded));
        QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/v0 A")));
        for (const BackupZipPtr &refused : {elsewhere, dotted}) {
            QString error;
            QVERIFY(!store.deleteBackup(refused, &error));
            QVERIFY(error.startsWith(QStringLiteral("Refusing to delete outside the backups folder")));
        }
        QVERIFY(QFileInfo(root()).isDir());
        QCOMPARE(TestSupport::readFile(outside), QByteArray("mine"));
    }

    // A zip lying directly in the backups root goes with the root's record file when that file is
    // its record; the root, other zips and records and the other backups stay, and "Delete All"
    // goes through such a record.
    void aZipInTheRootGoesWithItsOwnRecordOnly()
    {
        // Setup: B.zip and C.zip lie directly in root. root/backup.json holds B's record, and C
        // has no record file. A second copy of B's record sits in "v1 B". The load lists two
        // records.
        const BackupZipPtr other = seedBackup(QStringLiteral("v0 A"), BackupZip());
        auto zipInRoot = [](const QString &name) {
            auto record = std::make_shared<BackupZip>();
            record->file_name = record->user_label = name;
            record->file_path = root() + QLatin1Char('/') + name;
            TestSupport::writeFile(record->file_path, "zip");
            return record;
        };
        const BackupZipPtr b = zipInRoot(QStringLiteral("B.zip"));
        const BackupZipPtr c = zipInRoot(QStringLiteral("C.zip"));
        const QString rootRecord = root() + QStringLiteral("/backup.json");
        QVERIFY(JsonFile::write(rootRecord, b->toJson()).ok);
        // B's record is also listed from a folder of its own, as a load finds it.
        QDir().mkpath(root() + QStringLiteral("/v1 B"));
        QVERIFY(JsonFile::write(root() + QStringLiteral("/v1 B/backup.json"), b->toJson()).ok);
        BackupStore &store = *m_store;
        loadAndWait(store);
        QCOMPARE(store.backupList().size(), 2);

        // C's record exists only in memory. Deleting it removes C.zip but not root/backup.json,
        // because that file describes B.
        QVERIFY(store.deleteBackup(c));
        QVERIFY(!QFileInfo::exists(c->file_path));
        QVERIFY(QFileInfo(rootRecord).isFile()); // B's, not C's
        QVERIFY(QFileInfo(b->file_path).isFile());

        // Keeping zero deletes every listed backup. B's zip goes together with the root record,
        // and A's folder goes. The "v1 B" folder stays because its record's zip lay in root, and
        // root itself remains.
        QCOMPARE(store.keepLatestBackupsInScope(true, 0), QString());
        QVERIFY(store.backupList().isEmpty());
        QVERIFY(QFileInfo(root()).isDir());
        QVERIFY(!QFileInfo::exists(b->file_path));
        QVERIFY(!QFileInfo::exists(rootRecord));
        QVERIFY(!QFileInfo::exists(other->file_path));
        QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("v1 B")});
    }

    // Dates run old, mid, new, with the collected "fav" oldest of all. Keeping 5 of 4 deletes
    // nothing. Keeping 1 removes old and mid but spares fav because it is collected. Keeping 0
    // removes new, and deleteBackupsInScope(false) then removes fav as well, leaving root empty.
    void keepLatestDeletesTheOldestInScopeOnly()
    {
        BackupStore &store = *m_store;
        seedBackup(QStringLiteral("v0 old"), recordAt(QStringLiteral("2025-01-01T00:00:00.000")));
        seedBackup(QStringLiteral("v1 new"), recordAt(QStringLiteral("2025-01-03T00:00:00.000")));
        seedBackup(QStringLiteral("v2 mid"), recordAt(QStringLiteral("2025-01-02T00:00:00.000")));
        seedBackup(QStringLiteral("v3 fav"), recordAt(QStringLiteral("2024-01-01T00:00:00.000"), true));
        loadAndWait(store);

        QCOMPARE(store.keepLatestBackupsInScope(true, 5), QString());
        QCOMPARE(store.backupList().size(), 4);
        QCOMPARE(store.keepLatestBackupsInScope(true, 1), QString());
        QStringList left = labels(store.backupList());
        left.sort();
        QCOMPARE(left, (QStringList{QStringLiteral("v1 new.zip"), QStringLiteral("v3 fav.zip")}));
        QCOMPARE(store.keepLatestBackupsInScope(true, 0), QString());
        QCOMPARE(labels(store.backupList()), QStringList{QStringLiteral("v3 fav.zip")});
        QCOMPARE(store.deleteBackupsInScope(false), QString());
        QVERIFY(store.backupList().isEmpty());
        QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    void toggleCollectedIsSaved()
    {
        seedBackup(QStringLiteral("v0 A"), BackupZip());
        loadAndWait(*m_store);
        const BackupZipPtr record = m_store->backupList().first();
        QCOMPARE(toggled(*m_store, record), QString());
        // collected is the last key written, so the saved file ending with true shows the toggle
        // reached disk.
        QVERIFY(TestSupport::readFile(root() + QStringLiteral("/v0 A/backup.json")).endsWith("\"collected\":true}"));
    }

    // A change writes that record's file alone, and never one outside the backups folder.
    void aChangeWritesOnlyItsOwnRecord()
    {
        // C's record sits in the "v2 C" folder but points at a zip outside root. B's record file
        // is overwritten after the load, and toggling A and C must leave it untouched. C's toggle
        // reports success, yet no record may appear next to the outside zip.
        seedBackup(QStringLiteral("v0 A"), BackupZip());
        seedBackup(QStringLiteral("v1 B"), BackupZip());
        const QString outsideZip = TestSupport::dataPath(QStringLiteral("elsewhere/C.zip"));
        TestSupport::writeFile(outsideZip, "zip");
        BackupZip outside;
        outside.file_name = QStringLiteral("C.zip");
        outside.file_path = outsideZip;
        QDir().mkpath(root() + QStringLiteral("/v2 C"));
        JsonFile::write(root() + QStringLiteral("/v2 C/backup.json"), outside.toJson());
        loadAndWait(*m_store);
        QCOMPARE(m_store->backupList().size(), 3);
        const QString otherJson = root() + QStringLiteral("/v1 B/backup.json");
        TestSupport::writeFile(otherJson, "{\"untouched\":1}");

        for (const BackupZipPtr &record : m_store->backupList()) {
            if (record->file_name != QLatin1String("v1 B.zip"))
                QCOMPARE(toggled(*m_store, record), QString());
        }
        QVERIFY(TestSupport::readFile(root() + QStringLiteral("/v0 A/backup.json")).endsWith("\"collected\":true}"));
        QCOMPARE(TestSupport::readFile(otherJson), QByteArray("{\"untouched\":1}"));
        QVERIFY(!QFileInfo::exists(TestSupport::dataPath(QStringLiteral("elsewhere/backup.json"))));
    }

    // The held pointer is the listed record. The external edit reaches held->user_prompt only if
    // the watch updates that object in place. The second toggle then flips it back to false and
    // saves from the same object.
    void aRecordHeldByAScreenStaysTheListedOne()
    {
        BackupStore &store = *m_store;
        seedBackup(QStringLiteral("v0 A"), BackupZip());
        loadAndWait(store);
        store.watchBackupsFolder();
        const BackupZipPtr held = store.backupList().first();
        const QString json = root() + QStringLiteral("/v0 A/backup.json");
        QCOMPARE(toggled(store, held), QString());
        // The watch re-reads the file just written; the held record must still be the one saved.
        BackupZip external = *held;
        external.user_prompt = QStringLiteral("edited elsewhere");
        JsonFile::write(json, external.toJson());
        QTRY_COMPARE(held->user_prompt, QStringLiteral("edited elsewhere"));
        QCOMPARE(toggled(store, held), QString());
        QVERIFY(TestSupport::readFile(json).endsWith("\"collected\":false}"));
        store.stopWatchingBackupsFolder();
    }

    // The watch adds a new folder's record, replaces a rewritten one without growing the list, and
    // drops a record whose file is deleted. After stopping, a new folder must not appear; the 200
    // ms wait gives a late watch event time to show up.
    void watchFollowsRecordsOnDisk()
    {
        BackupStore &store = *m_store;
        seedBackup(QStringLiteral("v0 A"), BackupZip());
        loadAndWait(store);
        store.watchBackupsFolder();
        QVERIFY(store.isWatchingBackupsFolder());

        seedBackup(QStringLiteral("v1 B"), BackupZip());
        QTRY_COMPARE(store.backupList().size(), 2);
        BackupZip changed;
        changed.user_label = QStringLiteral("B changed");
        // Seeding the same folder again rewrites its backup.json with the new label.
        seedBackup(QStringLiteral("v1 B"), changed);
        QTRY_VERIFY(labels(store.backupList()).contains(QStringLiteral("B changed")));
        QCOMPARE(store.backupList().size(), 2);
        QVERIFY(QFile::remove(root() + QStringLiteral("/v0 A/backup.json")));
        QTRY_COMPARE(labels(store.backupList()), QStringList{QStringLiteral("B changed")});

        store.stopWatchingBackupsFolder();
        seedBackup(QStringLiteral("v2 C"), BackupZip());
        QTest::qWait(200);
        QCOMPARE(store.backupList().size(), 1);
    }

    // raw marks names that NativeName keeps as bytes that are not valid UTF-8. The row names say
    // what each byte sequence is meant to be.
    void namesThatAreNotUtf8KeepTheirBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("raw");
        QTest::newRow("UTF-8") << QByteArray("/p/R\xc3\xa9sum\xc3\xa9 100%.txt") << false;
        QTest::newRow("outside the first plane") << QByteArray("/p/\xf0\x90\x82\x80.txt") << false;
        QTest::newRow("Latin-1") << QByteArray("/p/R\xe9sum\xe9/a.txt") << true;
        QTest::newRow("no text at all") << QByteArray("/p/bad-\xff\xfe.txt") << true;
        QTest::newRow("an encoded surrogate") << QByteArray("/p/\xed\xb2\x80") << true;
        QTest::newRow("cut short") << QByteArray("/p/\xe2\x82") << true;
    }
    // A name is held and recorded so that it goes back to the same bytes; a UTF-8 name is recorded
    // as it is, and the record of any other is JSON text.
    void namesThatAreNotUtf8KeepTheirBytes()
    {
        // Decoding and then encoding must give back the same bytes, and hasRawBytes must agree
        // with the raw column.
        QFETCH(QByteArray, name);
        QFETCH(bool, raw);
        const QString held = NativeName::decode(name);
        QCOMPARE(NativeName::encode(held), name);
        QCOMPARE(NativeName::hasRawBytes(held), raw);
        BackupZip record;
        record.file_path = QStringLiteral("/b/P.zip");
        record.file_name = QStringLiteral("P.zip");
        record.key_id_value_original_path.insert(QStringLiteral("k"), held);
        const std::string text = record.toJson().dump();
        const QString stored = QString::fromStdString(OrderedJson::parse(text)["key_id_value_original_path"]["k"]);
        // Only valid UTF-8 names are stored as the plain decoded text. Raw names are stored in
        // another JSON string form that still reads back, through fromJson and encode, to the
        // original bytes.
        QCOMPARE(stored == QString::fromUtf8(name), !raw);
        BackupZip read;
        QVERIFY(BackupZip::fromJson(OrderedJson::parse(text), &read, nullptr));
        QCOMPARE(NativeName::encode(read.key_id_value_original_path.value(QStringLiteral("k"))), name);
    }

    void aRecordWrittenWhileTheWatchStartsIsSeen()
    {
        BackupStore &store = *m_store;
        // Many records are seeded so that the watch's first pass over the folder spans several
        // turns. The last folder's record is rewritten straight after the watch starts, before the
        // pass reaches it.
        for (int i = 0; i < 600; ++i)
            seedBackup(QStringLiteral("v%1 R").arg(i), BackupZip());
        loadAndWait(store);
        store.watchBackupsFolder();
        // Months of backups are taken up over several turns; this folder's has not come yet.
        BackupZip changed;
        changed.user_label = QStringLiteral("changed meanwhile");
        seedBackup(QStringLiteral("v599 R"), changed);
        // Six hundred records are read again on a loaded machine before this one.
        QTRY_VERIFY_WITH_TIMEOUT(labels(store.backupList()).contains(QStringLiteral("changed meanwhile")), 30000);
        QCOMPARE(store.backupList().size(), 600);
        store.stopWatchingBackupsFolder();
    }

    // The watch lives on a thread of its own: a start right after a stop follows the folder anew,
    // and a watcher that goes while watching takes its thread with it.
    void aWatchStartedAgainAfterAStopReports()
    {
        // isActive follows the latest start or stop. The spy records each recordWritten, whose
        // first argument is a record path. The wait ends on a report of v1 B's record, and every
        // report must name that file. Resetting the pointer destroys the watcher while it is still
        // active.
        auto watcher = std::make_unique<BackupFolderWatcher>();
        QSignalSpy written(watcher.get(), &BackupFolderWatcher::recordWritten);
        watcher->start(root());
        watcher->stop();
        QVERIFY(!watcher->isActive());
        watcher->start(root());
        QVERIFY(watcher->isActive());
        seedBackup(QStringLiteral("v1 B"), BackupZip());
        const QString json = root() + QStringLiteral("/v1 B/backup.json");
        QTRY_VERIFY(!written.isEmpty() && written.last().first().toString() == json);
        for (const QList<QVariant> &report : std::as_const(written))
            QCOMPARE(report.first().toString(), json);
        watcher.reset();
    }

private:
    // Recreated in init. Assigning a new store destroys the previous one.
    std::unique_ptr<BackupStore> m_store;
};

QTEST_GUILESS_MAIN(TestBackupRecords)
#include "tst_backuprecords.moc"
