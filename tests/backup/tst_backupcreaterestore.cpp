/*
 * Tests making backups and restoring them against real files in the home folder, temporary folders
 * and the data folder. Each test works through a Backups pair of store and creator rebuilt by
 * init; backUp waits for the creator's callback and returns the failure text, and restore calls
 * BackupRestore::restoreBackup and waits for its ok flag and message. Helpers read trees as
 * contents, as modes and link targets, or by raw name bytes, read the home Trash, and make writes
 * fail by lowering the file size limit or through DiskRoom and tmpfs mounts. Tests of an
 * interrupted restore run this same executable as a child with an environment variable, let a
 * RestoreSwap hook kill it mid-restore, then call resumeLeftSwaps in the parent as the next start
 * would.
 */
#include "BackupTestSupport.h"
#include "DiskRoom.h"
#include "ZipEntries.h"
#include "backup/BackupCreator.h"
#include "backup/BackupPathStore.h"
#include "backup/BackupRestore.h"
#include "backup/BackupStore.h"
#include "backup/BackupZipWorker.h"
#include "backup/InterruptedRestoreText.h"
#include "backup/NativeName.h"
#include "backup/RestoreSwap.h"
#include "backup/RestoreSwapRecord.h"
#include "common/PathRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {
// The option's last field is left empty in every test.
BackupPathOption option(qint64 id, const QString &title, const QStringList &folders, const QStringList &files = {})
{
    return BackupPathOption{id, title, folders, files, {}};
}

// What a restore's callback reported: whether it succeeded, and its message.
struct Restored
{
    bool ok = false;
    QString message;
};

// Every file below `folder` with its content, by relative path.
QMap<QString, QByteArray> tree(const QString &folder)
{
    // Only files are listed, hidden ones included, so an empty folder adds nothing; keys are
    // relative paths such as "sub/b.txt".
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), TestSupport::readFile(path));
    }
    return out;
}

// Every entry below `folder` as it stands on disk: a file's mode and bytes, a link's target.
QMap<QString, QString> snapshot(const QString &folder)
{
    // Uses lstat so links are recorded rather than followed, and System lets broken links be
    // listed; a file reads as its octal mode, a space and its bytes in base64, a link as "link
    // bin/run.sh", a folder as "755 folder".
    QMap<QString, QString> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        // An entry gone between listing and lstat is skipped.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        const QString key = QDir(folder).relativeFilePath(path);
        if (S_ISLNK(st.st_mode))
            out.insert(key, QStringLiteral("link ") + QFileInfo(path).symLinkTarget());
        else if (S_ISREG(st.st_mode))
            out.insert(key, QString::number(st.st_mode & 07777, 8) + QLatin1Char(' ') +
                                QString::fromLatin1(TestSupport::readFile(path).toBase64()));
        else
            out.insert(key, QString::number(st.st_mode & 07777, 8) + QStringLiteral(" folder"));
    }
    return out;
}

QString trashFolder()
{
    // The home Trash under the generic data location; the Trash tests remove it before and after
    // use.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

// What the home Trash holds: each entry's recorded original path with its content.
QMap<QString, QByteArray> trashedFiles()
{
    // Each record in info/ gives the original path through trashInfoPath, and the item in files/
    // has the record's name without ".trashinfo".
    QMap<QString, QByteArray> out;
    for (const QFileInfo &info : QDir(trashFolder() + QStringLiteral("/info")).entryInfoList(QDir::Files))
        out.insert(RestoreSwapRecord::trashInfoPath(info.filePath()),
                   TestSupport::readFile(trashFolder() + QStringLiteral("/files/") + info.completeBaseName()));
    return out;
}

QString readLink(const QString &path)
{
    // readlink does not end the text with NUL, so only the n bytes it returned are used; a failure
    // yields an empty string.
    char target[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return n < 0 ? QString() : QString::fromLocal8Bit(target, qsizetype(n));
}

// Bytes that do not compress.
QByteArray noise(qsizetype size)
{
    // A linear congruential step from seed 1 fills each byte with the top eight bits of the state,
    // so every run writes the same bytes.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 seed = 1;
    for (char &c : bytes)
        c = char((seed = seed * 1103515245u + 12345u) >> 24);
    return bytes;
}

// Every file below `folder` by the bytes of its relative path, with its content: names need not be
// UTF-8 here.
QMap<QByteArray, QByteArray> rawTree(const QByteArray &folder, const QByteArray &prefix = {})
{
    // Works on byte paths with opendir and lstat, so names that are not valid UTF-8 never pass
    // through QString; a folder that cannot be opened gives an empty map.
    QMap<QByteArray, QByteArray> out;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return out;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // Subfolders recurse with the prefix grown by the name and a slash, so nested files
            // get keys such as "sub/one.txt".
            out.insert(rawTree(path, prefix + name + '/'));
        } else {
            QFile file;
            const int fd = ::open(path.constData(), O_RDONLY);
            // QFile takes over the descriptor and closes it when it goes out of scope.
            if (fd >= 0 && file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
                out.insert(prefix + name, file.readAll());
        }
    }
    ::closedir(dir);
    return out;
}

bool writeRaw(const QByteArray &path, const QByteArray &content)
{
    // Creates or truncates with mode 0644 before the umask; false when the open, the full write or
    // the close fails.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

mode_t modeOf(const QString &path)
{
    struct stat st;
    // Only the permission bits; 0 when lstat fails.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(0);
}

// Lets the owner remove a tree that holds read-only folders.
void makeRemovable(const QString &folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // After the top folder, every subfolder below it is made 0700, so a folder left read-only,
    // such as one set to 0555, no longer blocks removing its entries; links are skipped.
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::chmod(QFile::encodeName(it.next()).constData(), 0700);
}

// The Trash records whose item is not in the Trash.
QStringList orphanTrashRecords()
{
    QStringList out;
    for (const QString &name : QDir(trashFolder() + QStringLiteral("/info")).entryList(QDir::Files | QDir::Hidden)) {
        // chopped(10) drops ".trashinfo", so "a.txt.trashinfo" looks for files/a.txt.
        if (!QFileInfo::exists(trashFolder() + QStringLiteral("/files/") + name.chopped(10)))
            out.append(name);
    }
    return out;
}

// Lowers the largest file this process may write, as a full disk would stop a write.
struct FileSizeLimit
{
    rlimit saved{};
    // SIGXFSZ is ignored so a write past the limit fails with EFBIG instead of killing the
    // process; only the soft limit is lowered, and the destructor puts the saved limits back.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved); }
};
} // namespace

class TestBackupCreateRestore : public QObject
{
    Q_OBJECT
private slots:
    // Each test gets a new store and creator and starts with an empty data folder and no ~/work.
    void init()
    {
        m_backups = std::make_unique<BackupTestSupport::Backups>();
        TestSupport::clearDataFolder();
        QDir(QDir::homePath() + QStringLiteral("/work")).removeRecursively();
    }

    // "@" is replaced by a temporary folder's path; across the rows folders are checked before
    // files, and the first failing check alone is reported.
    void checksComeFirstInOrder_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("failure");
        QTest::newRow("relative folder") << QStringList{"rel", "@/gone"} << QStringList{} << "Invalid folder path: rel";
        QTest::newRow("empty folder path") << QStringList{""} << QStringList{} << "Invalid folder path: ";
        QTest::newRow("missing folder") << QStringList{"@/gone"} << QStringList{"rel"}
                                        << "Folder does not exist: @/gone";
        QTest::newRow("folder given as file")
            << QStringList{"@/f.txt"} << QStringList{} << "Folder does not exist: @/f.txt";
        QTest::newRow("relative file") << QStringList{"@"} << QStringList{"rel"} << "Invalid file path: rel";
        QTest::newRow("missing file") << QStringList{} << QStringList{"@/gone.txt"}
                                      << "File does not exist: @/gone.txt";
    }
    void checksComeFirstInOrder()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QString, failure);
        QTemporaryDir dir;
        TestSupport::writeFile(dir.filePath(QStringLiteral("f.txt")), "F");
        // Replaces "@" in every path and in the expected message.
        for (QStringList *list : {&folders, &files}) {
            for (QString &p : *list)
                p.replace(QLatin1Char('@'), dir.path());
        }
        failure.replace(QLatin1Char('@'), dir.path());
        // The busy list changes twice even though a check fails before any zip is made; it ends
        // empty and no record is listed.
        QSignalSpy processing(&m_backups->store, &BackupStore::processingBackupOptionIdsChanged);
        QCOMPARE(backUp(option(7, QStringLiteral("T"), folders, files)), failure);
        QCOMPARE(processing.size(), 2);
        QVERIFY(m_backups->store.processingBackupOptionIds().isEmpty());
        QVERIFY(m_backups->store.backupList().isEmpty());
    }

    void backupWritesItsRecordInAFolderOfItsOwn()
    {
        QTemporaryDir dir;
        TestSupport::writeFile(dir.filePath(QStringLiteral("src/a.txt")), "A");
        // The slash in the title becomes an underscore in both the folder and the zip name.
        const BackupPathOption o = option(1, QStringLiteral("My/Proj"), {dir.filePath(QStringLiteral("src"))});
        QCOMPARE(backUp(o, QStringLiteral("first")), QString());
        QCOMPARE(backUp(o, QStringLiteral("second")), QString());
        BackupStore &store = m_backups->store;
        QCOMPARE(store.backupList().size(), 2);
        const BackupZipPtr first = store.backupList().first();
        // Folders are named by a count and the title: the first backup of this option lands in "v0
        // My_Proj", the second in "v1 My_Proj".
        QCOMPARE(first->file_path, BackupTestSupport::root() + QStringLiteral("/v0 My_Proj/My_Proj.zip"));
        QCOMPARE(first->user_label, QStringLiteral("My_Proj.zip"));
        QVERIFY(!first->is_processing);
        // The recorded size is the zip's size on disk, and one backed-up file gives one entry.
        QCOMPARE(first->size, QFileInfo(first->file_path).size());
        QCOMPARE(first->key_id_value_original_path.size(), 1);
        QCOMPARE(lastRecord()->file_path, BackupTestSupport::root() + QStringLiteral("/v1 My_Proj/My_Proj.zip"));
        BackupZip saved;
        // The record read back from disk equals the one in memory.
        QVERIFY(BackupZip::fromJson(
            JsonFile::read(BackupTestSupport::root() + QStringLiteral("/v0 My_Proj/backup.json")).json, &saved,
            nullptr));
        QCOMPARE(saved.toJson(), first->toJson());

        // After a deletion the count names a folder in use: the new backup takes the next free one.
        QVERIFY(store.deleteBackup(first));
        QCOMPARE(backUp(o), QString());
        QCOMPARE(lastRecord()->file_path, BackupTestSupport::root() + QStringLiteral("/v2 My_Proj/My_Proj.zip"));
        QCOMPARE(TestSupport::readFile(BackupTestSupport::root() + QStringLiteral("/v1 My_Proj/backup.json"))
                     .contains("second"),
                 true);
    }

    // The record lists the entries' keys in the zip's own entry order, on disk and when read back.
    void recordListsEntriesInTheZipsOrder()
    {
        QTemporaryDir dir;
        // Forty files, so an order mismatch between the zip and its record would show.
        for (int i = 0; i < 40; ++i)
            TestSupport::writeFile(dir.filePath(QStringLiteral("src/f") + QString::number(i)), "x");
        QCOMPARE(backUp(option(1, QStringLiteral("O"), {dir.filePath(QStringLiteral("src"))})), QString());
        const BackupZipPtr record = lastRecord();
        QuaZip zip(record->file_path);
        QVERIFY(zip.open(QuaZip::mdUnzip));
        QStringList zipKeys;
        // Each zip entry name ends in an underscore and its key, so the key is the text after the
        // last underscore.
        for (const QString &name : zip.getFileNameList())
            zipKeys.append(name.mid(name.lastIndexOf(QLatin1Char('_')) + 1));
        QCOMPARE(zipKeys.size(), 40);
        // The record is read as ordered JSON, so the key order on disk is compared first, then the
        // order after parsing into a record.
        const OrderedJson saved =
            JsonFile::read(PathRules::dirName(record->file_path) + QStringLiteral("/backup.json")).json;
        QStringList savedKeys;
        for (const auto &item : saved.at("key_id_value_original_path").items())
            savedKeys.append(QString::fromStdString(item.key()));
        QCOMPARE(savedKeys, zipKeys);
        BackupZip read;
        QVERIFY(BackupZip::fromJson(saved, &read, nullptr));
        QCOMPARE(read.key_id_value_original_path.keys(), zipKeys);
    }

    void twoBackupsOfOneOptionKeepItBusyUntilBothEnd()
    {
        QTemporaryDir dir;
        TestSupport::writeFile(dir.filePath(QStringLiteral("src/a.txt")), "A");
        const BackupPathOption o = option(5, QStringLiteral("T"), {dir.filePath(QStringLiteral("src"))});
        BackupStore &store = m_backups->store;
        int finished = 0;
        bool busyAfterFirst = false;
        // Both backups of the one option start before either finishes.
        for (int i = 0; i < 2; ++i) {
            m_backups->creator.createBackup(o, QStringLiteral("p"), [&](const QString &) {
                // When the first callback runs the option must still be busy, the second backup
                // still going.
                if (++finished == 1)
                    busyAfterFirst = store.processingBackupOptionIds().contains(5);
            });
        }
        QCOMPARE(store.runningBackupCount(5), 2);
        QVERIFY(store.isAnyBackupProcessing());
        // A restore is refused while any backup runs, and allowed again once both are done.
        QCOMPARE(BackupRestore::restoreBlockedMessage(store),
                 QStringLiteral("Cannot restore: One or more backups are still processing."));
        QTRY_COMPARE(finished, 2);
        QVERIFY(busyAfterFirst);
        QVERIFY(!store.isAnyBackupRunning());
        QCOMPARE(BackupRestore::restoreBlockedMessage(store), QString());
        QCOMPARE(store.backupList().size(), 2);
        // The two backups of one option get different zip paths.
        QVERIFY(store.backupList().at(0)->file_path != store.backupList().at(1)->file_path);
    }

    void aRunningRecordIsWrittenOnlyWhenDone()
    {
        QTemporaryDir dir;
        TestSupport::writeFile(dir.filePath(QStringLiteral("src/a.txt")), "A");
        BackupStore &store = m_backups->store;
        bool finished = false;
        // Started without waiting, so the last listed record is the running one.
        m_backups->creator.createBackup(option(1, QStringLiteral("T"), {dir.filePath(QStringLiteral("src"))}),
                                        QStringLiteral("p"), [&](const QString &) { finished = true; });
        const BackupZipPtr running = lastRecord();
        QVERIFY(running->is_processing);
        // Saves and loads meanwhile neither write nor drop the unfinished record.
        QVERIFY(store.saveAllBackupRecords());
        const QString json = PathRules::dirName(running->file_path) + QStringLiteral("/backup.json");
        QVERIFY(!QFileInfo::exists(json));
        // A load during the backup keeps the running record; once both end the list holds that
        // same object, now finished, and its JSON says so.
        store.loadBackups();
        QTRY_VERIFY(finished && !store.isLoadingBackups());
        QCOMPARE(store.backupList(), QList<BackupZipPtr>{running});
        QVERIFY(!running->is_processing);
        QVERIFY(TestSupport::readFile(json).contains("\"is_processing\":false"));
    }

    void feedbackReachesTheUi()
    {
        QTemporaryDir dir;
        TestSupport::writeFile(dir.filePath(QStringLiteral("src/a.txt")), "A");
        BackupCreator &creator = m_backups->creator;
        // Spies on both signals the UI listens to.
        QSignalSpy succeeded(&creator, &BackupCreator::backupSucceeded);
        QSignalSpy failed(&creator, &BackupCreator::backupFailed);
        const QString gone = dir.filePath(QStringLiteral("gone.txt"));

        auto context = std::make_unique<QObject>();
        // A missing file makes the backup fail, and the failure text is prefixed "Exception: ".
        creator.runBackupWithFeedback(QStringLiteral("p"), context.get(), option(1, QStringLiteral("T"), {}, {gone}));
        QTRY_COMPARE(failed.size(), 1);
        QCOMPARE(failed.first().first().toString(), QStringLiteral("Exception: File does not exist: ") + gone);

        // The tab's view is gone by the time the backup fails: nothing is shown.
        creator.runBackupWithFeedback(QStringLiteral("p"), context.get(), option(1, QStringLiteral("T"), {}, {gone}));
        // The context is destroyed right after the start, so the failure that follows emits
        // nothing and the count stays at 1.
        context.reset();
        QTRY_VERIFY(!m_backups->store.isAnyBackupRunning());
        QCOMPARE(failed.size(), 1);

        // A manual backup checks the file first and reports "File not found" without waiting,
        // returning false and listing nothing.
        QVERIFY(!creator.manualBackup(option(1, QStringLiteral("T"), {}, {gone}), &creator));
        QCOMPARE(failed.last().first().toString(), QStringLiteral("File not found: ") + gone);
        QVERIFY(m_backups->store.backupList().isEmpty());

        // A tab bound to no option makes no backup; a bound one does, with the answer's prompt.
        BackupPathStore::resetForTesting();
        QVERIFY(BackupPathStore::loadBackupPathSettings());
        BackupPathOption bound = option(2, QStringLiteral("Bound"), {dir.filePath(QStringLiteral("src"))});
        bound.browser_id_using_this = {4};
        BackupPathStore::backupPathSettings()->putPathOption(bound);
        // Tab 3 has no bound option, so nothing starts; tab 4 has one, and its backup succeeds
        // with the given prompt stored in its record.
        creator.autoBackupForTab(QStringLiteral("answer prompt"), &creator, 3);
        QVERIFY(!m_backups->store.isAnyBackupRunning());
        creator.autoBackupForTab(QStringLiteral("answer prompt"), &creator, 4);
        QTRY_COMPARE(succeeded.size(), 1);
        QCOMPARE(succeeded.first().first().toString(), QStringLiteral("Backup completed successfully."));
        QCOMPARE(lastRecord()->user_prompt, QStringLiteral("answer prompt"));
    }

    void restoreBringsBackExactlyTheBackedUpFiles()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("project"));
        // A single file in a folder of its own, backed up beside the whole project folder.
        const QString single = dir.filePath(QStringLiteral("single/notes.md"));
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "old a");
        TestSupport::writeFile(folder + QStringLiteral("/sub/b.txt"), "b");
        TestSupport::writeFile(folder + QStringLiteral("/.hidden"), "h");
        // Enough files that the archive is checked and written in parts side by side.
        for (int i = 0; i < 600; ++i)
            TestSupport::writeFile(folder + QStringLiteral("/many/") + QString::number(i % 7) + QLatin1Char('/') +
                                       QString::number(i),
                                   QByteArray::number(i * 7919));
        TestSupport::writeFile(single, "notes");
        // The tree taken before the backup is what the restore must bring back, the hidden file
        // and all 600 numbered files included.
        const QMap<QString, QByteArray> before = tree(folder);
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder}, {single})), QString());
        const BackupZipPtr record = lastRecord();
        // Only the in-memory label changes; the success message uses it.
        record->user_label = QStringLiteral("Renamed label");

        // After the backup: a new file, an edit, a new folder, and the single file's whole folder
        // removed.
        TestSupport::writeFile(folder + QStringLiteral("/new.txt"), "new");
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "edited a");
        TestSupport::writeFile(folder + QStringLiteral("/newdir/c.txt"), "c");
        QVERIFY(QDir(dir.filePath(QStringLiteral("single"))).removeRecursively());

        const Restored result = restore(*record);
        QVERIFY2(result.ok, qPrintable(result.message));
        // The replaced folder went to the home Trash, and the message says so.
        QCOMPARE(result.message,
                 QStringLiteral("Restored Renamed label successfully. What it replaced is in the Trash (") +
                     trashFolder() + QLatin1Char(')'));
        // The restored folder matches the backup exactly: new.txt and newdir are gone and a.txt is
        // back to "old a".
        QCOMPARE(tree(folder), before);
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/newdir")));
        // The single file comes back though its folder had been removed.
        QCOMPARE(TestSupport::readFile(single), QByteArray("notes"));
    }

    void overlappingPathsAreBackedUpOnce_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("madeBefore"); // a backup made before overlaps were taken once
        QTest::newRow("a folder and a file in it") << QStringList{"proj"} << QStringList{"proj/a.txt"} << false;
        QTest::newRow("a folder and a folder in it") << QStringList{"proj", "proj/sub"} << QStringList{} << false;
        QTest::newRow("a folder listed twice") << QStringList{"proj", "proj/"} << QStringList{} << false;
        QTest::newRow("an old backup naming each file twice")
            << QStringList{"proj", "proj/sub"} << QStringList{"proj/a.txt"} << true;
    }

    // Paths of an option that overlap make one entry per file, and a backup that named a file
    // twice (as backups made before did) restores with it written once.
    void overlappingPathsAreBackedUpOnce()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(bool, madeBefore);
        // Paths are made absolute under ~/work, which init removes.
        const QString base = QDir::homePath() + QStringLiteral("/work");
        const QString proj = base + QStringLiteral("/proj");
        for (QStringList *list : {&folders, &files}) {
            for (QString &p : *list)
                p = base + QLatin1Char('/') + p;
        }
        TestSupport::writeFile(proj + QStringLiteral("/a.txt"), "a");
        TestSupport::writeFile(proj + QStringLiteral("/sub/s.txt"), "s");
        const QMap<QString, QByteArray> before = tree(proj);
        BackupZipPtr record;
        if (madeBefore) {
            // Each path zipped on its own, as every listed path used to be.
            const QString zipPath = base + QStringLiteral("/old.zip");
            BackupZip made;
            {
                QuaZip zip(zipPath);
                QVERIFY(zip.open(QuaZip::mdCreate));
                for (const QString &path : folders + files) {
                    const QString one = base + QStringLiteral("/one.zip");
                    // zipBackupPaths takes the paths, the zip to write and a third part left
                    // empty.
                    const BackupZipResult zipped = BackupZipWorker::zipBackupPaths({{path}, one, {}});
                    QVERIFY2(zipped.ok, qPrintable(zipped.error));
                    const QMap<QString, QByteArray> entries = TestSupport::zipEntries(one);
                    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
                        QuaZipFile entry(&zip);
                        QVERIFY(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key())));
                        entry.write(it.value());
                        entry.close();
                    }
                    made.key_id_value_original_path.insert(zipped.key_id_value_original_path);
                    QFile::remove(one);
                }
                zip.close();
            }
            // Four keys: "proj" gives a.txt and sub/s.txt, "proj/sub" gives s.txt and "proj/a.txt"
            // gives a.txt, so each file is named twice.
            QCOMPARE(made.key_id_value_original_path.size(), 4);
            made.allowed_folders = folders;
            made.allowed_files = files;
            // The merged archive is seeded as folder "v0 P" with its own record, then its bytes
            // replace the zip seedBackup wrote.
            record = BackupTestSupport::seedBackup(QStringLiteral("v0 P"), made);
            QVERIFY(TestSupport::writeFile(record->file_path, TestSupport::readFile(zipPath)));
            QFile::remove(zipPath);
        } else {
            QCOMPARE(backUp(option(1, QStringLiteral("P"), folders, files)), QString());
            record = lastRecord();
            // A new backup of the overlapping paths holds one entry per file, two in all.
            QCOMPARE(TestSupport::zipEntries(record->file_path).size(), 2);
            QStringList recorded = record->key_id_value_original_path.values();
            recorded.sort();
            QCOMPARE(recorded, (QStringList{proj + QStringLiteral("/a.txt"), proj + QStringLiteral("/sub/s.txt")}));
        }
        // Editing a.txt and adding new.txt must both be undone.
        TestSupport::writeFile(proj + QStringLiteral("/a.txt"), "edited");
        TestSupport::writeFile(proj + QStringLiteral("/new.txt"), "new");
        const Restored result = restore(*record);
        QVERIFY2(result.ok, qPrintable(result.message));
        // Even with each file named twice the restored tree equals the tree before the backup.
        QCOMPARE(tree(proj), before);
    }

    void aDamagedArchiveChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated") << "truncated";
        QTest::newRow("replaced by another archive") << "replaced";
        QTest::newRow("entry bytes flipped") << "flipped";
        // Checked in parts side by side: damage far from the start is still found.
        QTest::newRow("entry flipped deep in a large archive") << "flipped deep";
        QTest::newRow("target outside the backup") << "outside";
        // Shown as "a.txt", it would be written beside it.
        QTest::newRow("target named with a zero-width space") << "hidden";
    }
    void aDamagedArchiveChangesNothing()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("project"));
        // a.txt holds 4000 bytes, so its entry has data deep enough to flip a byte in.
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), QByteArray(4000, 'a'));
        TestSupport::writeFile(folder + QStringLiteral("/b.txt"), "b");
        // The deep row adds 600 small files and a 4000-byte g.txt, whose entry is the one damaged.
        const bool deep = damage == QLatin1String("flipped deep");
        for (int i = 0; deep && i < 300; ++i) {
            for (const QString &prefix : {QStringLiteral("/f"), QStringLiteral("/h")})
                TestSupport::writeFile(folder + prefix + QString::number(1000 + i), QByteArray::number(i));
        }
        if (deep)
            TestSupport::writeFile(folder + QStringLiteral("/g.txt"), QByteArray(4000, 'g'));
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder})), QString());
        const BackupZipPtr record = lastRecord();
        QByteArray bytes = TestSupport::readFile(record->file_path);

        if (damage == QLatin1String("truncated")) {
            // Cutting 30 bytes off the end damages the archive's closing directory record.
            bytes.chop(30);
        } else if (damage == QLatin1String("replaced")) {
            // A valid archive of another folder replaces the bytes, so the file is whole but is
            // not this backup.
            const QString other = dir.filePath(QStringLiteral("other"));
            TestSupport::writeFile(other + QStringLiteral("/x.txt"), "x");
            const BackupZipResult r =
                BackupZipWorker::zipBackupPaths({{other}, dir.filePath(QStringLiteral("o.zip")), {}});
            QVERIFY(r.ok);
            bytes = TestSupport::readFile(dir.filePath(QStringLiteral("o.zip")));
        } else if (damage.startsWith(QLatin1String("flipped"))) {
            // The entry's data follows its local header, name and extra field.
            const qsizetype header = bytes.indexOf(deep ? "g.txt_" : "a.txt_") - 30;
            // Reads a little-endian 16-bit field.
            const auto u16 = [&](qsizetype at) { return uchar(bytes.at(at)) | (uchar(bytes.at(at + 1)) << 8); };
            const qsizetype data = header + 30 + u16(header + 26) + u16(header + 28);
            bytes[data + 2] = char(bytes.at(data + 2) ^ 0x55);
        } else if (damage == QLatin1String("hidden")) {
            // The archive stays intact; the record's first target becomes a name with a zero-width
            // space that looks like a.txt.
            record->key_id_value_original_path.first() = folder + QStringLiteral("/a\u200b.txt");
        } else {
            // The record's first target points outside the backed-up folder.
            record->key_id_value_original_path.first() = dir.filePath(QStringLiteral("elsewhere.txt"));
        }
        TestSupport::writeFile(record->file_path, bytes);
        TestSupport::writeFile(folder + QStringLiteral("/new.txt"), "new");
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "edited");
        // The state after the edits, which a failed restore must leave as it is.
        const QMap<QString, QByteArray> edited = tree(folder);

        const Restored result = restore(*record);
        QVERIFY(!result.ok);
        // The label defaults to the zip's file name.
        QVERIFY2(result.message.startsWith(QStringLiteral("Error restoring P.zip: ")), qPrintable(result.message));
        if (damage == QLatin1String("hidden"))
            QVERIFY2(result.message.contains(QStringLiteral("/a\\u200b.txt: ")), qPrintable(result.message));
        QCOMPARE(tree(folder), edited);
        // The outside target was never created.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere.txt"))));
    }

    // A link entry whose text cannot be a link target (intact CRC, so only the staging notices):
    // the error names the path being restored, and nothing changes.
    void aLinkEntryThatCannotBeALinkNamesItsPath()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("project"));
        TestSupport::writeFile(folder + QStringLiteral("/b.txt"), "b");
        // A relative link to b.txt, stored in the zip as a link entry.
        QVERIFY(QFile::link(QStringLiteral("b.txt"), folder + QStringLiteral("/thelink")));
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder})), QString());
        const BackupZipPtr record = lastRecord();

        // Copy the archive entry by entry, giving the link a text with a NUL in it.
        const QString rewritten = dir.filePath(QStringLiteral("rewritten.zip"));
        {
            QuaZip in(record->file_path);
            QuaZip out(rewritten);
            QVERIFY(in.open(QuaZip::mdUnzip));
            QVERIFY(out.open(QuaZip::mdCreate));
            for (bool more = in.goToFirstFile(); more; more = in.goToNextFile()) {
                QuaZipFileInfo64 info;
                QVERIFY(in.getCurrentFileInfo(&info));
                QuaZipFile from(&in);
                QVERIFY(from.open(QIODevice::ReadOnly));
                QByteArray data = from.readAll();
                // A link target cannot contain NUL; the new data gets its own checksum, so only
                // staging the link can find the fault.
                if (info.name.startsWith(QLatin1String("thelink_")))
                    data = QByteArray("b\0c", 3);
                QuaZipNewInfo newInfo(info.name);
                newInfo.externalAttr = info.externalAttr;
                QuaZipFile to(&out);
                QVERIFY(to.open(QIODevice::WriteOnly, newInfo));
                QCOMPARE(to.write(data), qint64(data.size()));
                to.close();
                // Each written entry and the closed archive report no error.
                QCOMPARE(to.getZipError(), UNZ_OK);
            }
            out.close();
            QCOMPARE(out.getZipError(), UNZ_OK);
        }
        // The rewritten archive replaces the backup's zip, and the link is removed and b.txt
        // edited, so a restore that went through would show.
        TestSupport::writeFile(record->file_path, TestSupport::readFile(rewritten));
        QVERIFY(QFile::remove(folder + QStringLiteral("/thelink")));
        TestSupport::writeFile(folder + QStringLiteral("/b.txt"), "edited");
        const QMap<QString, QByteArray> edited = tree(folder);

        const Restored result = restore(*record);
        QVERIFY(!result.ok);
        // The message names the link's path in the restored folder rather than the entry inside
        // the archive.
        QCOMPARE(result.message, QStringLiteral("Error restoring P.zip: The backup archive is damaged at ") + folder +
                                     QStringLiteral("/thelink"));
        QCOMPARE(tree(folder), edited);
    }

    void emptyAndMissingBackups()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("empty"));
        QDir().mkpath(folder);
        // A backup of an empty folder has no entries.
        QCOMPARE(backUp(option(1, QStringLiteral("E"), {folder})), QString());
        const BackupZipPtr record = lastRecord();
        QVERIFY(record->key_id_value_original_path.isEmpty());
        TestSupport::writeFile(folder + QStringLiteral("/later.txt"), "later");
        // Restoring it empties the folder again, removing later.txt.
        const Restored result = restore(*record);
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(tree(folder).isEmpty());

        QVERIFY(QFile::remove(record->file_path));
        // With the zip removed the restore fails at once, naming the zip.
        QCOMPARE(restore(*record).message, QStringLiteral("Backup File Not Found E.zip"));
    }

    void aFolderHoldingTheDataFolderKeepsTheBackups()
    {
        // The parent of the data folder, which holds the backups root too.
        const QString documents = QFileInfo(TestSupport::dataFolder()).path();
        TestSupport::writeFile(documents + QStringLiteral("/report.txt"), "report");
        QCOMPARE(backUp(option(1, QStringLiteral("Docs"), {documents})), QString());
        const BackupZipPtr record = lastRecord();
        // No backed-up path lies under the backups folder, so a backup does not take in earlier
        // backups.
        for (const QString &path : record->key_id_value_original_path)
            QVERIFY2(!path.contains(QStringLiteral("/backups/")), qPrintable(path));

        TestSupport::writeFile(documents + QStringLiteral("/later.txt"), "later");
        // The restore removes later.txt and brings back report.txt, yet the backup's own zip
        // survives.
        const Restored result = restore(*record);
        QVERIFY2(result.ok, qPrintable(result.message));
        QVERIFY(!QFileInfo::exists(documents + QStringLiteral("/later.txt")));
        QCOMPARE(TestSupport::readFile(documents + QStringLiteral("/report.txt")), QByteArray("report"));
        QVERIFY(QFileInfo(record->file_path).isFile());
    }

    void homeIsNeverEmptied()
    {
        const QString home = QDir::homePath();
        TestSupport::writeFile(home + QStringLiteral("/tracked.txt"), "v1");
        TestSupport::writeFile(home + QStringLiteral("/untracked.txt"), "mine");
        // A record that names the home folder, backing up one file of it.
        const BackupZipResult r = BackupZipWorker::zipBackupPaths(
            {{home + QStringLiteral("/tracked.txt")}, BackupTestSupport::root() + QStringLiteral("/v0 H/H.zip"), {}});
        // The record is built by hand with the home folder as its allowed folder, so the restore
        // treats home as the folder being restored.
        BackupZip record;
        record.user_label = QStringLiteral("H");
        record.file_path = r.zipPath;
        record.allowed_folders = {home};
        record.key_id_value_original_path = r.key_id_value_original_path;
        TestSupport::writeFile(home + QStringLiteral("/tracked.txt"), "v2");

        // Only the backed-up file is replaced; untracked.txt, which the backup never held, is
        // left.
        const Restored result = restore(record);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(TestSupport::readFile(home + QStringLiteral("/tracked.txt")), QByteArray("v1"));
        QCOMPARE(TestSupport::readFile(home + QStringLiteral("/untracked.txt")), QByteArray("mine"));
    }

    void restoreRemovesLinksNotWhatTheyPointTo()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("project"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        TestSupport::writeFile(folder + QStringLiteral("/sub/x.txt"), "x");
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder})), QString());
        TestSupport::writeFile(outside + QStringLiteral("/x.txt"), "outside");
        QVERIFY(QDir(folder + QStringLiteral("/sub")).removeRecursively());
        // After the backup, sub becomes a link to a folder outside the project.
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/sub")));

        const Restored result = restore(*lastRecord());
        QVERIFY2(result.ok, qPrintable(result.message));
        // The link itself is replaced by a real folder holding the backed-up x.txt, and the folder
        // the link pointed to is untouched.
        QVERIFY(!QFileInfo(folder + QStringLiteral("/sub")).isSymLink());
        QCOMPARE(TestSupport::readFile(folder + QStringLiteral("/sub/x.txt")), QByteArray("x"));
        QCOMPARE(TestSupport::readFile(outside + QStringLiteral("/x.txt")), QByteArray("outside"));
    }

    // Modes and links come back as they were; the replaced tree, with what was made after the backup,
    // is in the Trash; no staging folder is left beside the restored one.
    void restoreKeepsModesAndLinksAndTrashesTheOldTree()
    {
        const QString base = QDir::homePath() + QStringLiteral("/work");
        const QString folder = base + QStringLiteral("/project");
        TestSupport::writeFile(folder + QStringLiteral("/key.pem"), "secret");
        TestSupport::writeFile(folder + QStringLiteral("/bin/run.sh"), "#!/bin/sh\n");
        TestSupport::writeFile(base + QStringLiteral("/outside/o.txt"), "outside");
        // key.pem is owner-only and run.sh executable, so a restore that lost modes would show in
        // the snapshot.
        QVERIFY(QFile::setPermissions(folder + QStringLiteral("/key.pem"), QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("/bin/run.sh")).constData(), 0755) == 0);
        // Three links: one into the tree, one to a folder outside it and one dangling.
        QVERIFY(QFile::link(QStringLiteral("bin/run.sh"), folder + QStringLiteral("/run")));
        QVERIFY(QFile::link(QStringLiteral("../outside"), folder + QStringLiteral("/shared")));
        QVERIFY(QFile::link(QStringLiteral("nowhere"), folder + QStringLiteral("/dangling")));
        const QMap<QString, QString> before = snapshot(folder);
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder})), QString());
        // The link to the outside folder is kept as a link, so the outside file is not backed up.
        for (const QString &path : lastRecord()->key_id_value_original_path)
            QVERIFY2(!path.contains(QStringLiteral("o.txt")), qPrintable(path));

        // After the backup both modes change, the run link becomes a regular file, the dangling
        // link goes, and a file is added under .git.
        QVERIFY(QFile::setPermissions(folder + QStringLiteral("/key.pem"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("/bin/run.sh")).constData(), 0644) == 0);
        QVERIFY(QFile::remove(folder + QStringLiteral("/run")));
        TestSupport::writeFile(folder + QStringLiteral("/run"), "a copy");
        QVERIFY(QFile::remove(folder + QStringLiteral("/dangling")));
        TestSupport::writeFile(folder + QStringLiteral("/.git/config"), "made after the backup");

        const Restored result = restore(*lastRecord());
        QVERIFY2(result.ok, qPrintable(result.message));
        // The snapshot compares the mode, bytes and link target of every entry, so all these
        // changes must be undone.
        QCOMPARE(snapshot(folder), before);
        QCOMPARE(readLink(folder + QStringLiteral("/run")), QStringLiteral("bin/run.sh"));
        QCOMPARE(readLink(folder + QStringLiteral("/shared")), QStringLiteral("../outside"));
        QCOMPARE(TestSupport::readFile(base + QStringLiteral("/outside/o.txt")), QByteArray("outside"));
        // Only the two folders remain in ~/work: no staging or aside folder is left.
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("outside"), QStringLiteral("project")}));
        // The Trash's record names the folder it came from.
        const QString trash =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
        QString trashed;
        // Finds the Trash record whose Path line names the project folder, and from its name the
        // trashed tree.
        for (const QFileInfo &info : QDir(trash + QStringLiteral("/info")).entryInfoList(QDir::Files)) {
            if (TestSupport::readFile(info.filePath())
                    .contains(QByteArray("\nPath=" + QFile::encodeName(folder) + '\n')))
                trashed = trash + QStringLiteral("/files/") + info.completeBaseName();
        }
        // The trashed tree holds what was made after the backup.
        QCOMPARE(TestSupport::readFile(trashed + QStringLiteral("/.git/config")), QByteArray("made after the backup"));
    }

    // A write that fails while the new tree is built (here the largest file this process may write,
    // as on a full disk) leaves every folder and file byte for byte and says why.
    void aFailureBeforeTheSwapChangesNothing()
    {
        const QString base = QDir::homePath() + QStringLiteral("/work");
        const QString folder = base + QStringLiteral("/project");
        const QString single = base + QStringLiteral("/notes.md");
        TestSupport::writeFile(folder + QStringLiteral("/small.txt"), "small");
        QByteArray large(300000, Qt::Uninitialized);
        // A byte pattern repeating every 251 bytes fills 300000 bytes, more than the 100000-byte
        // limit set below.
        for (qsizetype i = 0; i < large.size(); ++i)
            large[i] = char((i * 7919) % 251);
        TestSupport::writeFile(folder + QStringLiteral("/sub/large.bin"), large);
        TestSupport::writeFile(single, "notes");
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder}, {single})), QString());

        TestSupport::writeFile(folder + QStringLiteral("/small.txt"), "edited");
        TestSupport::writeFile(folder + QStringLiteral("/new.txt"), "new");
        TestSupport::writeFile(single, "edited notes");
        // new.txt's mode is part of the snapshot, so a restore that changed it would show.
        QVERIFY(::chmod(QFile::encodeName(folder + QStringLiteral("/new.txt")).constData(), 0600) == 0);
        // The whole ~/work, modes and bytes included, as it stood before the failed restore.
        const QMap<QString, QString> edited = snapshot(base);

        Restored result;
        {
            // The limit covers only the restore, so the checks afterwards read and write freely.
            const FileSizeLimit limit(100000);
            result = restore(*lastRecord());
        }
        QVERIFY(!result.ok);
        // The message names the large file in the folder being restored and the system's reason
        // for EFBIG.
        QVERIFY2(result.message.startsWith(QStringLiteral("Error restoring P.zip: ")) &&
                     result.message.endsWith(QStringLiteral("/project/sub/large.bin: File too large")),
                 qPrintable(result.message));
        // Nothing under ~/work changed, the single file included.
        QCOMPARE(snapshot(base), edited);
    }

    // A backup that fails leaves no folder behind, and a folder left by one that was killed goes at
    // the next start; other folders of the backups root stay.
    void failedAndInterruptedBackupsLeaveNoFolder()
    {
        const QString folder = QDir::homePath() + QStringLiteral("/work/project");
        // Bytes that do not compress, so the zip outgrows the limit too.
        TestSupport::writeFile(folder + QStringLiteral("/large.bin"), noise(300000));
        QString failure;
        {
            const FileSizeLimit limit(100000);
            failure = backUp(option(1, QStringLiteral("P"), {folder}));
        }
        // The system's reason and the file being added, not the zip library's code.
        QVERIFY2(failure.startsWith(QStringLiteral("Zip creation failed: Cannot write ")) &&
                     failure.endsWith(QStringLiteral(" while adding ") + folder +
                                      QStringLiteral("/large.bin: File too large")),
                 qPrintable(failure));
        const QString root = BackupTestSupport::root();
        // The failed backup left nothing in the backups root.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

        // Leftovers of killed backups: an empty folder, a half-written zip under a temporary name,
        // a zip with no record, and a folder that is not a backup.
        QDir().mkpath(root + QStringLiteral("/v0 Empty"));
        TestSupport::writeFile(root + QStringLiteral("/v1 Partial/Partial.zip.Ab12Cd"), "half");
        TestSupport::writeFile(root + QStringLiteral("/v2 Whole/Whole.zip"), "zip without record");
        TestSupport::writeFile(root + QStringLiteral("/mine/notes.txt"), "not a backup");
        // The first load removes the empty folder and the half-written one, keeping the recordless
        // zip's folder and the unrelated one.
        BackupTestSupport::loadAndWait(m_backups->store);
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("mine"), QStringLiteral("v2 Whole")}));
    }

    // The first load removes what crashes left in a worker. Until it is done the list stays as it
    // was and says it is loading; a backup started meanwhile keeps its folder, whenever the
    // cleanup comes to it; a record whose zip is gone is not listed.
    void aBackupStartedDuringTheFirstLoadKeepsItsFolder()
    {
        const QString root = BackupTestSupport::root();
        BackupTestSupport::seedBackup(QStringLiteral("v0 Kept"), {});
        const BackupZipPtr zipless = BackupTestSupport::seedBackup(QStringLiteral("v1 Zipless"), {});
        QVERIFY(QFile::remove(zipless->file_path));
        // Nearly two thousand empty folders make the first load's cleanup slow.
        for (int i = 2; i < 2000; ++i)
            QVERIFY(QDir().mkpath(root + QStringLiteral("/v") + QString::number(i) + QStringLiteral(" Gone")));
        const QString folder = QDir::homePath() + QStringLiteral("/work/project");
        // Four megabytes of noise keep the backup running while the cleanup goes on.
        TestSupport::writeFile(folder + QStringLiteral("/large.bin"), noise(4000000));

        BackupStore &store = m_backups->store;
        store.loadBackups();
        // Loading starts at once, and the list stays empty until it ends.
        QVERIFY(store.isLoadingBackups());
        QVERIFY(store.backupList().isEmpty());
        bool finished = false;
        QString failure;
        // Named to come early in the cleanup's order, while it is still being written.
        m_backups->creator.createBackup(option(1, QStringLiteral("A"), {folder}), QStringLiteral("p"),
                                        [&](const QString &f) {
                                            finished = true;
                                            failure = f;
                                        });
        // Waits up to a minute for both the backup and the load to end.
        QVERIFY(QTest::qWaitFor([&] { return finished && !store.isLoadingBackups(); }, 60000));
        QCOMPARE(failure, QString());
        // The backup's folder and the two seeded ones remain, and every empty "Gone" folder is
        // removed.
        QCOMPARE(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("v0 A"), QStringLiteral("v0 Kept"), QStringLiteral("v1 Zipless")}));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/v0 A/A.zip")));
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/v0 A/backup.json")));
        QStringList listed = BackupTestSupport::labels(store.backupList());
        listed.sort();
        // The record whose zip was removed is not listed, though its folder stays.
        QCOMPARE(listed, (QStringList{QStringLiteral("A.zip"), QStringLiteral("v0 Kept.zip")}));
    }

    // Applying an answer waits for the backup its tab's "answering" started; a failed backup is
    // reported first and the answer applied after.
    void anAnswerIsAppliedAfterItsBackup()
    {
        const QString folder = QDir::homePath() + QStringLiteral("/work/project");
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "before the answer");
        BackupPathStore::resetForTesting();
        // Option 2 is bound to tab 4 and backs up the project folder.
        QVERIFY(BackupPathStore::loadBackupPathSettings());
        BackupPathOption bound = option(2, QStringLiteral("Bound"), {folder});
        bound.browser_id_using_this = {4};
        BackupPathStore::backupPathSettings()->putPathOption(bound);
        BackupCreator &creator = m_backups->creator;
        QSignalSpy succeeded(&creator, &BackupCreator::backupSucceeded);
        QSignalSpy failed(&creator, &BackupCreator::backupFailed);
        QObject tab;

        // Starts the tab's backup, then asks to apply once the tab's backups are done.
        creator.autoBackupForTab(QStringLiteral("p"), &tab, 4);
        QStringList order;
        creator.whenTabBackupsDone(4, &tab, [&] {
            order.append(succeeded.isEmpty() ? QStringLiteral("applied early") : QStringLiteral("applied"));
            // Writes the answer; the zip's content then shows whether the backup read the file
            // first.
            TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "the answer");
        });
        // The callback does not run while the backup is running.
        QVERIFY(order.isEmpty());
        QTRY_COMPARE(order, QStringList{QStringLiteral("applied")});
        const QMap<QString, QByteArray> zipped = TestSupport::zipEntries(lastRecord()->file_path);
        QCOMPARE(zipped.size(), 1);
        // The backup holds the file as it was before the answer.
        QCOMPARE(zipped.first(), QByteArray("before the answer"));

        // Nothing running for the tab: applied at once.
        creator.whenTabBackupsDone(4, &tab, [&] { order.append(QStringLiteral("at once")); });
        // With nothing running for the tab, the callback runs before whenTabBackupsDone returns.
        QCOMPARE(order.last(), QStringLiteral("at once"));

        // A missing file makes the next backup fail; the callback then runs after the failure
        // signal, which it counts.
        bound.allowed_files = {folder + QStringLiteral("/gone.txt")};
        BackupPathStore::backupPathSettings()->putPathOption(bound);
        creator.autoBackupForTab(QStringLiteral("p"), &tab, 4);
        creator.whenTabBackupsDone(4, &tab, [&] { order.append(QString::number(failed.size()) + " failure"); });
        QTRY_COMPARE(order.last(), QStringLiteral("1 failure"));
    }

    void aLargeFolderIsZippedOffTheUiThread()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("big"));
        // 100 folders of 200 files each, 20000 files in all.
        for (int d = 0; d < 100; ++d) {
            QDir().mkpath(folder + QStringLiteral("/d") + QString::number(d));
            for (int f = 0; f < 200; ++f) {
                QFile file(folder + QStringLiteral("/d") + QString::number(d) + QStringLiteral("/f") +
                           QString::number(f) + QStringLiteral(".txt"));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(QByteArray::number(d * 1000 + f));
            }
        }
        QSignalSpy progress(&m_backups->store, &BackupStore::backupProgress);
        int ticks = 0;
        QTimer ticker;
        // A 1 ms timer counts turns of the event loop while the worker zips; the callback stops
        // it.
        ticker.setInterval(1);
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        bool finished = false;
        QString failure;
        m_backups->creator.createBackup(option(1, QStringLiteral("Big"), {folder}), QStringLiteral("p"),
                                        [&](const QString &f) {
                                            finished = true;
                                            failure = f;
                                            ticker.stop();
                                        });
        // The event loop keeps turning while the worker zips.
        QVERIFY(!finished);
        QTRY_VERIFY_WITH_TIMEOUT(finished, 240000);
        QCOMPARE(failure, QString());
        // More than ten ticks show the loop kept turning.
        QVERIFY2(ticks > 10, qPrintable(QString::number(ticks)));
        QVERIFY(progress.size() >= 2);
        // The last progress signal carries 20000 in its second and third arguments, matching the
        // 20000 entries recorded.
        QCOMPARE(progress.last().at(1).toLongLong(), 20000);
        QCOMPARE(progress.last().at(2).toLongLong(), 20000);
        QCOMPARE(lastRecord()->key_id_value_original_path.size(), 20000);
    }

    // A Trash that cannot be made (here the home Trash is a file) is not mistaken for one: the
    // replaced tree stays beside the folder under a visible name, and the success text says where.
    void withoutATrashTheOldTreeIsKeptBesideAndNamed()
    {
        const QString base = QDir::homePath() + QStringLiteral("/kept");
        const QString folder = base + QStringLiteral("/project");
        // The home Trash is a file while this object lives.
        const BrokenTrash broken;
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "backed up");
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder})), QString());
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "latest work");

        const Restored result = restore(*lastRecord());
        QVERIFY2(result.ok, qPrintable(result.message));
        // The folder holds the backed-up content again.
        QCOMPARE(tree(folder), (QMap<QString, QByteArray>{{QStringLiteral("a.txt"), "backed up"}}));
        const QStringList beside = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(beside.size(), 2);
        // The replaced tree sits beside the folder under a name starting
        // "project.before-restore-", which sorts after "project".
        QVERIFY2(beside.at(1).startsWith(QStringLiteral("project.before-restore-")), qPrintable(beside.join(',')));
        const QString kept = base + QLatin1Char('/') + beside.at(1);
        QCOMPARE(tree(kept), (QMap<QString, QByteArray>{{QStringLiteral("a.txt"), "latest work"}}));
        // The success message names where the replaced tree is kept.
        QCOMPARE(result.message, QStringLiteral("Restored P.zip successfully. What it replaced is kept at ") + kept);
        // Nothing was moved into a "files" folder under the working directory.
        QVERIFY(!QFileInfo::exists(QDir::currentPath() + QStringLiteral("/files/project")));
        // ~/kept lies outside ~/work, so the test removes it itself.
        QDir(base).removeRecursively();
    }

    // Run in a child process by the test below: backs up, edits, and is killed in the middle of the
    // swap, with the folder moved away and its rebuilt copy not yet in place.
    void childKilledBetweenRenames()
    {
        // Runs only with the variable set, as the parent test sets it.
        if (qEnvironmentVariableIsEmpty("TAVRELUNE_TEST_SWAP_CHILD"))
            QSKIP("run as a child of aSwapCutBetweenRenamesIsFinishedAtTheNextStart");
        const QString folder = QDir::homePath() + QStringLiteral("/cut/project");
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "backed up");
        TestSupport::writeFile(folder + QStringLiteral("/sub/b.txt"), "b");
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder})), QString());
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "latest work");
        TestSupport::writeFile(folder + QStringLiteral("/new.txt"), "new");
        // The hook runs after the folder is moved away and before the rebuilt copy is moved in;
        // SIGKILL ends the process with no cleanup at all.
        RestoreSwap::s_betweenRenames = [] { ::kill(::getpid(), SIGKILL); };
        restore(*lastRecord());
        // Reached only if the hook did not kill the process.
        QFAIL("the restore went past the swap");
    }

    // Names that are not UTF-8 (bytes of a Latin-1 name, bytes that are no text at all) are backed
    // up and restored byte for byte, folders included, and their record still reads as JSON text.
    void namesThatAreNotUtf8AreBackedUpAndRestored()
    {
        const QString proj = QDir::homePath() + QStringLiteral("/work/proj");
        // The native bytes of the folder's path, to which raw names are appended.
        const QByteArray native = QFile::encodeName(proj);
        QVERIFY(QDir().mkpath(proj));
        // A folder named with Latin-1 bytes, made with mode 0700, which the restore must keep.
        const QByteArray resume = native + "/R\xe9sum\xe9";
        QVERIFY(::mkdir(resume.constData(), 0700) == 0);
        // Six files with byte names, some in the Latin-1 folder; the map's keys are their relative
        // byte paths.
        const QMap<QByteArray, QByteArray> files{
            {"plain.txt", "plain"},        {"bad-\xff\xfe.txt", "bad"},        {"latin1-\xe9.txt", "latin1"},
            {"R\xe9sum\xe9/one.txt", "1"}, {"R\xe9sum\xe9/two \xe9.txt", "2"}, {"R\xe9sum\xe9/three.txt", "3"}};
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(writeRaw(native + '/' + it.key(), it.value()));
        // The files are on disk exactly as listed before the backup.
        QCOMPARE(rawTree(native), files);
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {proj})), QString());
        // One entry per file, six in all.
        QCOMPARE(lastRecord()->key_id_value_original_path.size(), files.size());
        // The record is JSON text as any reader takes it, and reads back to the same paths.
        const QString json = PathRules::dirName(lastRecord()->file_path) + QStringLiteral("/backup.json");
        // Qt's JSON parser reads the record as an object, so the names were written as valid text.
        QVERIFY(QJsonDocument::fromJson(TestSupport::readFile(json)).isObject());
        BackupZip read;
        QVERIFY(BackupZip::fromJson(JsonFile::read(json).json, &read, nullptr));
        QCOMPARE(read.key_id_value_original_path, lastRecord()->key_id_value_original_path);

        // After the backup: one file edited, one made and one removed.
        QVERIFY(writeRaw(native + "/bad-\xff\xfe.txt", "edited"));
        QVERIFY(writeRaw(native + "/new-\xff.txt", "made after the backup"));
        QVERIFY(::unlink(QByteArray(resume + "/one.txt").constData()) == 0);
        // Restored from the record as it was read from disk.
        const Restored result = restore(read);
        QVERIFY2(result.ok, qPrintable(result.message));
        // The raw tree equals the files as backed up: the new file is gone, the edited one is back
        // and the removed one returns.
        QCOMPARE(rawTree(native), files);
        struct stat st;
        QVERIFY(::lstat(resume.constData(), &st) == 0);
        // The Latin-1 folder keeps mode 0700.
        QCOMPARE(mode_t(st.st_mode & 07777), mode_t(0700));

        // In a folder that stays in place the file is replaced on its own; the newer version goes to
        // the Trash under a name of UTF-8 text, its record keeping the path's bytes.
        const QString home = QDir::homePath();
        const QByteArray odd = QFile::encodeName(home) + "/odd";
        // A folder in home with one Latin-1 file, zipped alone under a record whose allowed folder
        // is home, so the restore replaces the file in place.
        QVERIFY(::mkdir(odd.constData(), 0755) == 0);
        QVERIFY(writeRaw(odd + "/latin1-\xe9.txt", "backed up"));
        const BackupZipResult zipped = BackupZipWorker::zipBackupPaths(
            {{NativeName::decode(odd)}, BackupTestSupport::root() + QStringLiteral("/v9 H/H.zip"), {}});
        QVERIFY(zipped.ok);
        BackupZip inHome;
        inHome.user_label = QStringLiteral("H");
        inHome.file_path = zipped.zipPath;
        inHome.allowed_folders = {home};
        inHome.key_id_value_original_path = zipped.key_id_value_original_path;
        // The Trash is removed with rm so the checks below see only this restore's item.
        QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), trashFolder()}), 0);
        // A newer version that the restore must move to the Trash.
        QVERIFY(writeRaw(odd + "/latin1-\xe9.txt", "newer"));
        const Restored merged = restore(inHome);
        QVERIFY2(merged.ok, qPrintable(merged.message));
        // The file is back to its backed-up content.
        QCOMPARE(rawTree(odd), (QMap<QByteArray, QByteArray>{{"latin1-\xe9.txt", "backed up"}}));
        // In the Trash the invalid byte becomes U+FFFD, so the trashed item's name is UTF-8 text.
        QCOMPARE(rawTree(QFile::encodeName(trashFolder() + QStringLiteral("/files"))),
                 (QMap<QByteArray, QByteArray>{{"latin1-\xef\xbf\xbd.txt", "newer"}}));
        // The record's Path keeps the original byte, percent-encoded as %E9.
        QVERIFY(TestSupport::readFile(trashFolder() + QStringLiteral("/info/latin1-\uFFFD.txt.trashinfo"))
                    .contains("/odd/latin1-%E9.txt\n"));
        // Qt's own removal cannot name these files.
        for (const QString &tree :
             QStringList{QDir::homePath() + QStringLiteral("/work"), trashFolder(), NativeName::decode(odd)})
            QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), tree}), 0);
    }

    // Every restored folder keeps the mode of the folder it replaces; one the replaced tree lacked
    // gets no wider mode than its parent. Run by an unprivileged user too, where modes decide who
    // can read what.
    void aRestoreNeverWidensAFolder()
    {
        const QString base = QDir::homePath() + QStringLiteral("/work");
        const QString proj = base + QStringLiteral("/proj");
        TestSupport::writeFile(proj + QStringLiteral("/secrets/key.env"), "key");
        TestSupport::writeFile(proj + QStringLiteral("/secrets/deeper/more.env"), "more");
        TestSupport::writeFile(proj + QStringLiteral("/shared/readme.txt"), "readme");
        TestSupport::writeFile(proj + QStringLiteral("/fixed/f.txt"), "f");
        TestSupport::writeFile(proj + QStringLiteral("/gone/g.txt"), "g");
        // A chmod that fails fails the test.
        const auto setMode = [](const QString &path, mode_t mode) {
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
        };
        // Modes at backup time: secrets owner-only, shared open to all, proj readable by its
        // group.
        setMode(proj + QStringLiteral("/secrets/key.env"), 0644);
        setMode(proj + QStringLiteral("/secrets"), 0700);
        setMode(proj + QStringLiteral("/shared"), 0755);
        setMode(proj, 0750);
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {proj})), QString());

        // Folders the restore will find missing; one made read-only since.
        QVERIFY(QDir(proj + QStringLiteral("/secrets/deeper")).removeRecursively());
        QVERIFY(QDir(proj + QStringLiteral("/gone")).removeRecursively());
        setMode(proj + QStringLiteral("/fixed"), 0555);
        const Restored result = restore(*lastRecord());
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(TestSupport::readFile(proj + QStringLiteral("/secrets/deeper/more.env")), QByteArray("more"));
        // The umask is read by setting it to 0 and putting it back; usual is the mode a new folder
        // gets, 0755 under a umask of 022.
        const mode_t usual = 0777 & ~[] {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            return mask;
        }();
        // Existing folders keep their present modes, fixed included, though the backup saw it with
        // another mode.
        QCOMPARE(modeOf(proj), mode_t(0750));
        QCOMPARE(modeOf(proj + QStringLiteral("/secrets")), mode_t(0700));
        QCOMPARE(modeOf(proj + QStringLiteral("/secrets/key.env")), mode_t(0644));
        QCOMPARE(modeOf(proj + QStringLiteral("/shared")), mode_t(0755));
        QCOMPARE(modeOf(proj + QStringLiteral("/fixed")), mode_t(0555));
        // A folder made anew gets the usual mode cut down by its parent's: under umask 022, deeper
        // gets 0755 & 0700 = 0700 and gone gets 0755 & 0750 = 0750.
        QCOMPARE(modeOf(proj + QStringLiteral("/secrets/deeper")), mode_t(usual & 0700));
        QCOMPARE(modeOf(proj + QStringLiteral("/gone")), mode_t(usual & 0750));
        // fixed is 0555 and a copy may sit in the Trash too, so both trees are opened up for later
        // removal.
        makeRemovable(base);
        makeRemovable(trashFolder());
    }

    // Run in a child process by the test below: restores into a folder that stays in place and is
    // killed with a Trash slot reserved for the first file it replaces, nothing moved into it yet.
    void childKilledDuringAMerge()
    {
        // The variant picks the scene: "documents" backs up the data folder's parent, while "home"
        // and "obstacle" build a record for two paths in home.
        const QString variant = qEnvironmentVariable("TAVRELUNE_TEST_MERGE_CHILD");
        if (variant.isEmpty())
            QSKIP("run as a child of aMergeCutShortIsToldAsItEnded");
        const QString home = QDir::homePath();
        const QString documents = QFileInfo(TestSupport::dataFolder()).path();
        BackupZip record;
        if (variant == QLatin1String("documents")) {
            TestSupport::writeFile(documents + QStringLiteral("/report.txt"), "backed up");
            // The backup is made normally, then a file is added and the backed-up one changed.
            QCOMPARE(backUp(option(1, QStringLiteral("Docs"), {documents})), QString());
            record = *lastRecord();
            TestSupport::writeFile(documents + QStringLiteral("/later.txt"), "made after the backup");
            TestSupport::writeFile(documents + QStringLiteral("/report.txt"), "newer");
        } else {
            TestSupport::writeFile(home + QStringLiteral("/a.txt"), "backed up");
            TestSupport::writeFile(home + QStringLiteral("/turn/t1.txt"), "t1");
            TestSupport::writeFile(home + QStringLiteral("/turn/t2.txt"), "t2");
            // The record is built by hand for a.txt and the turn folder, with home as its allowed
            // folder, and written to disk as a stored backup.
            const QString folder = BackupTestSupport::root() + QStringLiteral("/v0 H");
            const BackupZipResult r =
                BackupZipWorker::zipBackupPaths({{home + QStringLiteral("/a.txt"), home + QStringLiteral("/turn")},
                                                 folder + QStringLiteral("/H.zip"),
                                                 {}});
            QVERIFY(r.ok);
            record.user_label = record.file_name = QStringLiteral("H.zip");
            record.file_path = r.zipPath;
            record.allowed_folders = {home};
            record.key_id_value_original_path = r.key_id_value_original_path;
            QVERIFY(JsonFile::write(folder + QStringLiteral("/backup.json"), record.toJson()));
            TestSupport::writeFile(home + QStringLiteral("/a.txt"), "newer");
            // The backed-up folder is gone, or a file now: the merge cannot make it.
            QVERIFY(QDir(home + QStringLiteral("/turn")).removeRecursively());
            if (variant == QLatin1String("obstacle"))
                TestSupport::writeFile(home + QStringLiteral("/turn"), "a file now");
        }
        // The hook kills the process once the first replaced file's Trash slot is reserved and
        // nothing has moved into it.
        if (qEnvironmentVariableIsSet("TAVRELUNE_TEST_MERGE_KILL"))
            RestoreSwap::s_beforeMovingAside = [] { ::kill(::getpid(), SIGKILL); };
        const Restored result = restore(record);
        // Reached only if the hook did not fire.
        if (qEnvironmentVariableIsSet("TAVRELUNE_TEST_MERGE_KILL"))
            QFAIL("the restore went past the first replaced file");
        // Not killed: the outcome is written out for the parent.
        QVERIFY(TestSupport::writeFile(home + QStringLiteral("/outcome.txt"),
                                       (result.ok ? "ok\n" : "failed\n") + result.message.toUtf8()));
    }

    void aMergeCutShortIsToldAsItEnded_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("killed");
        // Killed then finished at the next start, killed with the folder now a file, killed while
        // emptying the data folder's parent, and not killed with the folder a file.
        QTest::newRow("killed, finished at the start") << "home" << true;
        QTest::newRow("killed, a backed-up folder is now a file") << "obstacle" << true;
        QTest::newRow("killed while emptying a folder holding the data folder") << "documents" << true;
        QTest::newRow("a backed-up folder is now a file") << "obstacle" << false;
    }

    // A restore into a folder that stays in place says "completed" only when every file came
    // back; a stage that fails keeps the rest of the restored copy and says where, and a failure
    // after files were replaced names them and where their newer versions are. A Trash record
    // the killed run wrote for a file it never moved is removed, so the file's slot is reused.
    void aMergeCutShortIsToldAsItEnded()
    {
        QFETCH(QString, variant);
        QFETCH(bool, killed);
        const QString home = QDir::homePath();
        const QString documents = QFileInfo(TestSupport::dataFolder()).path();
        // Starts with no Trash, so every Trash entry later comes from this run.
        QDir(trashFolder()).removeRecursively();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVRELUNE_TEST_MERGE_CHILD"), variant);
        if (killed)
            environment.insert(QStringLiteral("TAVRELUNE_TEST_MERGE_KILL"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Runs this executable with only the child test selected.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childKilledDuringAMerge")});
        QVERIFY(child.waitForFinished(120000));
        // A killed child ends with a crash exit, an unkilled one with a normal exit and code 0;
        // the child's output becomes the failure message.
        QVERIFY2(child.exitStatus() == (killed ? QProcess::CrashExit : QProcess::NormalExit) &&
                     (killed || child.exitCode() == 0),
                 child.readAllStandardOutput().constData());
        // The first file the restore replaces: later.txt in the data folder's parent, a.txt in
        // home.
        const QString replaced =
            variant == QLatin1String("documents") ? QStringLiteral("later.txt") : QStringLiteral("a.txt");
        QString told;
        QString copy;
        if (killed) {
            // The killed child left one Trash record for a file it never moved.
            QCOMPARE(orphanTrashRecords(), QStringList{replaced + QStringLiteral(".trashinfo")});
            // As the next start would, resume handles the left restore and reports it.
            const QList<RestoreSwap::Resumed> resumed = RestoreSwap::resumeLeftSwaps();
            QCOMPARE(resumed.size(), 1);
            told = InterruptedRestoreText::lines(resumed).join(QLatin1Char('\n'));
            // Completed unless the folder's name is taken by a file.
            QCOMPARE(resumed.first().completed, variant != QLatin1String("obstacle"));
            QCOMPARE(told.contains(QStringLiteral("has been completed")), variant != QLatin1String("obstacle"));
            // A stage that could not finish keeps its restored copy beside the target and names
            // it.
            if (!resumed.first().restoredBeside.isEmpty())
                copy = resumed.first().restoredBeside.first();
        } else {
            // Without a kill the child's outcome file says the restore failed and holds its
            // message.
            const QList<QByteArray> outcome = TestSupport::readFile(home + QStringLiteral("/outcome.txt")).split('\n');
            QCOMPARE(outcome.first(), QByteArray("failed"));
            told = QString::fromUtf8(outcome.mid(1).join('\n'));
            QFile::remove(home + QStringLiteral("/outcome.txt"));
            const QDir homeDir(home);
            // The copy kept in home is found by its name pattern; exactly one exists.
            const QStringList copies = homeDir.entryList({QStringLiteral("tavrelune.restored-*")}, QDir::Dirs);
            QCOMPARE(copies.size(), 1);
            copy = home + QLatin1Char('/') + copies.first();
            // The message names the folder that could not be made, the file already replaced, and
            // where its newer version is in the Trash.
            QVERIFY2(told.startsWith(QStringLiteral("Error restoring H.zip: Cannot create the folder ") + home +
                                     QStringLiteral("/turn: Not a directory. It had already replaced ") + home +
                                     QStringLiteral("/a.txt. What it replaced is in the Trash at ") + trashFolder() +
                                     QStringLiteral("/files/a.txt.")),
                     qPrintable(told));
        }
        // The orphan Trash record is gone in every case, so its slot is free again.
        QCOMPARE(orphanTrashRecords(), QStringList());
        if (variant == QLatin1String("documents")) {
            // report.txt is restored and later.txt removed, both later.txt and report.txt's newer
            // version sit in the Trash, and the backup's zip under the data folder survives.
            QCOMPARE(TestSupport::readFile(documents + QStringLiteral("/report.txt")), QByteArray("backed up"));
            QVERIFY(!QFileInfo::exists(documents + QStringLiteral("/later.txt")));
            QCOMPARE(trashedFiles(),
                     (QMap<QString, QByteArray>{{documents + QStringLiteral("/later.txt"), "made after the backup"},
                                                {documents + QStringLiteral("/report.txt"), "newer"}}));
            QVERIFY(QFileInfo(lastStoredZip()).isFile());
        } else {
            // The newer version took the slot of its name, not a second one.
            QCOMPARE(trashedFiles(), (QMap<QString, QByteArray>{{home + QStringLiteral("/a.txt"), "newer"}}));
            QCOMPARE(TestSupport::readFile(home + QStringLiteral("/a.txt")), QByteArray("backed up"));
        }
        if (variant == QLatin1String("obstacle")) {
            // The file that took the folder's name is left as it is, and the restored copy holds
            // the folder's files.
            QCOMPARE(TestSupport::readFile(home + QStringLiteral("/turn")), QByteArray("a file now"));
            QCOMPARE(tree(copy), (QMap<QString, QByteArray>{{QStringLiteral("turn/t1.txt"), "t1"},
                                                            {QStringLiteral("turn/t2.txt"), "t2"}}));
            QVERIFY2(told.contains(QStringLiteral("The restored copy is kept at ") + copy), qPrintable(told));
            QVERIFY2(!told.contains(QStringLiteral("completed")), qPrintable(told));
            QVERIFY2(told.contains(QStringLiteral("It had already replaced ") + home + QStringLiteral("/a.txt.")),
                     qPrintable(told));
            // Removes the kept copy and the obstacle file.
            QDir(copy).removeRecursively();
            QFile::remove(home + QStringLiteral("/turn"));
        } else if (variant == QLatin1String("home")) {
            QCOMPARE(tree(home + QStringLiteral("/turn")),
                     (QMap<QString, QByteArray>{{QStringLiteral("t1.txt"), "t1"}, {QStringLiteral("t2.txt"), "t2"}}));
            // A folder the merge made is no wider than the folder it is in.
            QCOMPARE(modeOf(home + QStringLiteral("/turn")) & ~modeOf(home), mode_t(0));
            QDir(home + QStringLiteral("/turn")).removeRecursively();
        }
        QFile::remove(home + QStringLiteral("/a.txt"));
        QFile::remove(documents + QStringLiteral("/report.txt"));
        QDir(trashFolder()).removeRecursively();
        // Everything was told: no record is left for another start.
        QCOMPARE(RestoreSwap::resumeLeftSwaps().size(), 0);
    }

    void aSwapCutBetweenRenamesIsFinishedAtTheNextStart_data()
    {
        // withTrash chooses a real Trash or a broken one; newWork puts new work at the folder's
        // path before resuming.
        QTest::addColumn<bool>("withTrash");
        QTest::addColumn<bool>("newWork");
        QTest::newRow("Trash") << true << false;
        QTest::newRow("no Trash") << false << false;
        QTest::newRow("Trash, new work at the path") << true << true;
        QTest::newRow("no Trash, new work at the path") << false << true;
    }

    // A kill between the two renames leaves the folder missing at its path; the next start puts the
    // rebuilt copy in place, tells once where the old tree is, and leaves nothing hidden. Work made
    // at the path meanwhile is never moved: the rebuilt copy is kept beside it, and the box says so.
    void aSwapCutBetweenRenamesIsFinishedAtTheNextStart()
    {
        QFETCH(bool, withTrash);
        QFETCH(bool, newWork);
        const QString base = QDir::homePath() + QStringLiteral("/cut");
        const QString folder = base + QStringLiteral("/project");
        const QString trash =
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
        // Starts with no Trash; a broken one is made before the child starts, so the child's
        // restore meets it too.
        QDir(trash).removeRecursively();
        std::optional<BrokenTrash> broken;
        if (!withTrash)
            broken.emplace();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVRELUNE_TEST_SWAP_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // The child backs up ~/cut/project and is killed between the renames.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childKilledBetweenRenames")});
        QVERIFY(child.waitForFinished(120000));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit, child.readAllStandardOutput().constData());
        // The kill left no folder at the path.
        QVERIFY(!QFileInfo::exists(folder));
        if (newWork)
            TestSupport::writeFile(folder + QStringLiteral("/new.txt"), "made after the crash");

        // Resuming as a new start finds one interrupted restore.
        const QList<RestoreSwap::Resumed> resumed = RestoreSwap::resumeLeftSwaps();
        QCOMPARE(resumed.size(), 1);
        const RestoreSwap::Resumed &one = resumed.first();
        // It is completed only when nothing new was made at the path.
        QCOMPARE(one.completed, !newWork);
        QCOMPARE(one.targets, QStringList{folder});
        const QMap<QString, QByteArray> restored{{QStringLiteral("a.txt"), "backed up"},
                                                 {QStringLiteral("sub/b.txt"), "b"}};
        if (newWork) {
            // The new work stays untouched and the rebuilt copy is kept beside under a
            // ".restored-" name, which the message names.
            QCOMPARE(tree(folder), (QMap<QString, QByteArray>{{QStringLiteral("new.txt"), "made after the crash"}}));
            QCOMPARE(one.leftInPlace, QStringList{folder});
            QCOMPARE(one.restoredBeside.size(), 1);
            QVERIFY2(one.restoredBeside.first().startsWith(folder + QStringLiteral(".restored-")),
                     qPrintable(one.restoredBeside.first()));
            QCOMPARE(tree(one.restoredBeside.first()), restored);
            const QString told = InterruptedRestoreText::lines(resumed).join(QLatin1Char('\n'));
            QVERIFY2(told.contains(folder +
                                   QStringLiteral(" holds work made after the restore was interrupted and was "
                                                  "left as it is. The restored copy is kept at ") +
                                   one.restoredBeside.first()),
                     qPrintable(told));
            QVERIFY2(!told.contains(QStringLiteral("completed")), qPrintable(told));
        } else {
            QCOMPARE(tree(folder), restored);
        }
        // latest is the tree as it stood before the restore, which was moved away.
        const QMap<QString, QByteArray> latest{{QStringLiteral("a.txt"), "latest work"},
                                               {QStringLiteral("new.txt"), "new"},
                                               {QStringLiteral("sub/b.txt"), "b"}};
        QStringList beside = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // No hidden staging entry starting ".project" is left in ~/cut.
        QVERIFY2(!beside.join(QLatin1Char(',')).contains(QStringLiteral(".project")), qPrintable(beside.join(',')));
        // With the folder and any kept copy taken out, only a kept old tree may remain.
        beside.removeAll(QStringLiteral("project"));
        if (newWork)
            beside.removeAll(PathRules::baseName(one.restoredBeside.first()));
        if (withTrash) {
            QCOMPARE(beside, QStringList());
            QCOMPARE(one.keptBeside, QStringList());
            // With a Trash the old tree is in files/project, and its record still names the
            // folder.
            QCOMPARE(one.inTrash, QStringList{trash + QStringLiteral("/files/project")});
            QCOMPARE(tree(trash + QStringLiteral("/files/project")), latest);
            // Its Trash record is still there and names where it came from.
            QCOMPARE(RestoreSwapRecord::trashInfoPath(trash + QStringLiteral("/info/project.trashinfo")), folder);
            QDir(trash).removeRecursively();
        } else {
            QCOMPARE(beside.size(), 1);
            // Without a Trash the old tree is the one other entry and is reported as kept beside.
            QCOMPARE(one.keptBeside, QStringList{base + QLatin1Char('/') + beside.at(0)});
            QCOMPARE(tree(one.keptBeside.first()), latest);
        }
        // Told once: the record is gone.
        QCOMPARE(RestoreSwap::resumeLeftSwaps().size(), 0);
        QDir(base).removeRecursively();
    }

    // What killed runs left: staging of a restore stopped while staging (named in its record or, from
    // a run before records, by its name alone). Only those go; names that are not quite theirs, and
    // staging newer than this run, stay.
    void leftoverStagingIsRemovedAtStart()
    {
        const QString base = QDir::homePath() + QStringLiteral("/left");
        const QString folder = base + QStringLiteral("/project");
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "a");
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder})), QString());
        // The staging folder named in the record below.
        const QString recorded = base + QStringLiteral("/.project.tavrelune-restore-00000000000a");
        // To go: a hidden staging name beside the folder, one inside it, and the recorded one.
        const QStringList gone{base + QStringLiteral("/.project.tavrelune-restore-0123456789ab"),
                               folder + QStringLiteral("/.tavrelune-restore-0123456789ab"), recorded};
        // To stay: a name with a suffix, one for another folder, and names lacking the leading
        // dot.
        const QStringList stay{base + QStringLiteral("/.project.tavrelune-restore-0123456789ab-old"),
                               base + QStringLiteral("/.other.tavrelune-restore-0123456789ab"),
                               base + QStringLiteral("/project.tavrelune-restore-0123456789ab"),
                               folder + QStringLiteral("/tavrelune-restore-0123456789ab")};
        for (const QString &path : gone + stay) {
            TestSupport::writeFile(path + QStringLiteral("/x.txt"), "x");
            // Access and modification times are set to one fixed early time, older than this run.
            const struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
            QVERIFY(::utimes(QFile::encodeName(path).constData(), old) == 0);
        }
        // Fresh staging keeps the current time, as a restore running now would, and stays.
        const QString fresh = base + QStringLiteral("/.project.tavrelune-restore-fedcba987654");
        TestSupport::writeFile(fresh + QStringLiteral("/x.txt"), "a restore running now");
        // A record left in the staging phase, naming the recorded staging folder for the project.
        const QByteArray record = "{\"phase\":\"staging\",\"stages\":[{\"target\":\"" + QFile::encodeName(folder) +
                                  "\",\"staged\":\"" + QFile::encodeName(recorded) +
                                  "\",\"folder\":true,\"merge\":false,\"existed\":true}]}";
        TestSupport::writeFile(TestSupport::dataFolder() + QStringLiteral("/restore-swap-0123456789ab.json"), record);

        // A record stopped while staging has nothing to tell; resuming removes its staging folder
        // and the record.
        QCOMPARE(RestoreSwap::resumeLeftSwaps().size(), 0);
        QVERIFY(!QFileInfo::exists(recorded));
        QVERIFY(!QFileInfo::exists(TestSupport::dataFolder() + QStringLiteral("/restore-swap-0123456789ab.json")));
        // A new store and creator make a next run; its load removes the other leftovers.
        BackupTestSupport::Backups nextRun;
        BackupTestSupport::loadAndWait(nextRun.store);
        // Removal may come after the load returns, so each path is polled.
        for (const QString &path : gone)
            QTRY_VERIFY2(!QFileInfo::exists(path), qPrintable(path));
        // Everything else remains, and the project's own file is untouched.
        for (const QString &path : stay + QStringList{fresh, folder + QStringLiteral("/a.txt")})
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QDir(base).removeRecursively();
    }

    void aMountedFolderIsRefusedUpFront_data()
    {
        // A tmpfs mount, and a bind mount of another home folder.
        QTest::addColumn<bool>("bind");
        QTest::newRow("tmpfs") << false;
        QTest::newRow("bind mount on the same file system") << true;
    }

    // A folder that is a mount point cannot be renamed away: the restore refuses it before it
    // changes anything, with the system's reason, and leaves no Trash inside it.
    void aMountedFolderIsRefusedUpFront()
    {
        QFETCH(bool, bind);
        const QString base = QDir::homePath() + QStringLiteral("/mounted");
        const QString folder = base + QStringLiteral("/project");
        const QString source = QDir::homePath() + QStringLiteral("/bound");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(source));
        // TestMount mounts only as root; without a mount the test is skipped.
        std::optional<TestMount> mount;
        if (bind)
            mount.emplace(folder, QStringList{QStringLiteral("--bind"), source, folder});
        else
            mount.emplace(folder, QStringLiteral("1m"));
        if (!mount->mounted)
            QSKIP("needs root and a mount");
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "backed up");
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder})), QString());
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "latest work");

        const Restored result = restore(*lastRecord());
        QVERIFY(!result.ok);
        // Refused up front, naming the mount point and giving the system's EBUSY text.
        QCOMPARE(result.message, QStringLiteral("Error restoring P.zip: Cannot replace ") + folder +
                                     QStringLiteral(", which is a mount point: Device or resource busy"));
        QCOMPARE(tree(folder), (QMap<QString, QByteArray>{{QStringLiteral("a.txt"), "latest work"}}));
        // The folder holds only its own file: no Trash or staging was made inside it.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("a.txt")});
        // Nothing was left beside the folder.
        QCOMPARE(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("project")});
    }

    // A folder on another drive goes to that drive's own Trash, and the message names it.
    void aFolderOnAnotherDriveGoesToThatDrivesTrash()
    {
        const QString drive = QDir::homePath() + QStringLiteral("/drive");
        const QString folder = drive + QStringLiteral("/project");
        QVERIFY(QDir().mkpath(drive));
        // A small tmpfs mounted on ~/drive makes it a drive of its own.
        const TestMount mount(drive, QStringLiteral("1m"));
        if (!mount.mounted)
            QSKIP("needs root and a tmpfs mount");
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "backed up");
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder})), QString());
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "latest work");

        const Restored result = restore(*lastRecord());
        // The drive's own Trash sits at its top, named with the user id.
        const QString trash = drive + QStringLiteral("/.Trash-") + QString::number(::getuid());
        QCOMPARE(result.message,
                 QStringLiteral("Restored P.zip successfully. What it replaced is in the Trash (") + trash + u')');
        // The replaced tree and its record land in that Trash, the record naming the folder.
        QCOMPARE(TestSupport::readFile(trash + QStringLiteral("/files/project/a.txt")), QByteArray("latest work"));
        QCOMPARE(RestoreSwapRecord::trashInfoPath(trash + QStringLiteral("/info/project.trashinfo")), folder);
    }

    void aFolderThatStaysInPlaceKeepsEveryFileItReplaces_data()
    {
        QTest::addColumn<bool>("withTrash");
        QTest::newRow("Trash") << true;
        QTest::newRow("no Trash") << false;
    }

    // The home folder is never moved: its files are replaced one by one, and each file a restore
    // replaces is kept as a replaced folder is (in the Trash with its record, or beside itself);
    // a file that is the same is simply replaced. The message says where.
    void aFolderThatStaysInPlaceKeepsEveryFileItReplaces()
    {
        QFETCH(bool, withTrash);
        const QString home = QDir::homePath();
        QDir(trashFolder()).removeRecursively();
        // A broken Trash for the row without one.
        std::optional<BrokenTrash> broken;
        if (!withTrash)
            broken.emplace();
        const QString notes = home + QStringLiteral("/notes.txt");
        const QString code = home + QStringLiteral("/code/a.txt");
        const QString same = home + QStringLiteral("/same.txt");
        TestSupport::writeFile(notes, "backed-up notes");
        TestSupport::writeFile(code, "backed-up code");
        TestSupport::writeFile(same, "unchanged");
        // The three files are zipped under a record whose allowed folder is home, so the restore
        // works file by file in place.
        const BackupZipResult r = BackupZipWorker::zipBackupPaths(
            {{notes, code, same}, BackupTestSupport::root() + QStringLiteral("/v0 H/H.zip"), {}});
        BackupZip record;
        record.user_label = QStringLiteral("H");
        record.file_path = r.zipPath;
        record.allowed_folders = {home};
        record.key_id_value_original_path = r.key_id_value_original_path;
        // Two files change after the backup; same.txt does not.
        TestSupport::writeFile(notes, "newer notes");
        TestSupport::writeFile(code, "newer code");

        const Restored result = restore(record);
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(TestSupport::readFile(notes), QByteArray("backed-up notes"));
        QCOMPARE(TestSupport::readFile(code), QByteArray("backed-up code"));
        QCOMPARE(TestSupport::readFile(same), QByteArray("unchanged"));
        if (withTrash) {
            // Only the two changed files reach the Trash; the unchanged one is simply replaced.
            QCOMPARE(trashedFiles(), (QMap<QString, QByteArray>{{notes, "newer notes"}, {code, "newer code"}}));
            QCOMPARE(result.message, QStringLiteral("Restored H successfully. What it replaced is in the Trash (") +
                                         trashFolder() + QLatin1Char(')'));
            QDir(trashFolder()).removeRecursively();
        } else {
            QMap<QString, QByteArray> kept;
            for (const QString &file : {notes, code}) {
                // Without a Trash each replaced file is kept beside itself under
                // "<name>.before-restore-*", one each, and the message names each path.
                const QFileInfoList beside =
                    QDir(PathRules::dirName(file))
                        .entryInfoList({PathRules::baseName(file) + QStringLiteral(".before-restore-*")});
                QCOMPARE(beside.size(), 1);
                kept.insert(file, TestSupport::readFile(beside.first().filePath()));
                QVERIFY2(result.message.contains(beside.first().filePath()), qPrintable(result.message));
                QFile::remove(beside.first().filePath());
            }
            QCOMPARE(kept, (QMap<QString, QByteArray>{{notes, "newer notes"}, {code, "newer code"}}));
            QVERIFY2(result.message.startsWith(QStringLiteral("Restored H successfully. What it replaced is kept at ")),
                     qPrintable(result.message));
        }
        // Removes the files from home.
        for (const QString &file : {notes, code, same})
            QFile::remove(file);
    }

    void aStartActsOnlyOnARecordItProves_data()
    {
        // kind groups the rows: refused records name something no restore of a stored backup would
        // make, damaged ones do not parse, and the valid one is what a killed restore leaves.
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder in no backup") << "refused";
        QTest::newRow("merge on the home folder") << "refused";
        QTest::newRow("merge on a folder that is swapped") << "refused";
        QTest::newRow("staging name not made by a restore") << "refused";
        QTest::newRow("Trash item of another place") << "refused";
        QTest::newRow("truncated") << "damaged";
        QTest::newRow("truncated, replaced tree in the Trash") << "damaged";
        QTest::newRow("valid") << "proven";
    }

    // A swap record is input: a start acts on it only when every stage is what a restore of a stored
    // backup makes. Any other record is set aside unread, nothing moves, and the user is told once.
    void aStartActsOnlyOnARecordItProves()
    {
        QFETCH(QString, kind);
        // The row's tag chooses the scene, kind the expectations.
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        const QString home = QDir::homePath();
        const QString work = home + QStringLiteral("/work");
        const QString proj = work + QStringLiteral("/proj");
        const QString trash = trashFolder();
        QDir(trash).removeRecursively();
        TestSupport::writeFile(proj + QStringLiteral("/notes.txt"), "backed up");
        // The stored backup of proj that the valid record refers to.
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {proj})), QString());
        const QString staged = work + QStringLiteral("/.proj.tavrelune-restore-0123456789ab");
        const QString aside = work + QStringLiteral("/proj.before-restore-20260101-000000");
        // Builds a .trashinfo text whose Path is percent-encoded with slashes kept.
        const auto trashInfo = [](const QString &path) -> QByteArray {
            return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(path, "/") + "\nDeletionDate=2026-01-01T00:00:00\n";
        };
        // A stage as a restore writes it: replace proj as a whole folder from its staging name,
        // with no aside or Trash record yet; the rows change parts of it.
        QJsonObject stage{{"target", proj},  {"staged", staged}, {"folder", true}, {"merge", false},
                          {"existed", true}, {"aside", ""},      {"trashInfo", ""}};
        QString phase = QStringLiteral("swapping");
        // The target is a folder no stored backup holds, with planted staging and a Trash record
        // for it.
        if (row == QLatin1String("folder in no backup")) {
            const QString docs = home + QStringLiteral("/docs");
            TestSupport::writeFile(docs + QStringLiteral("/letter.txt"), "mine");
            TestSupport::writeFile(home + QStringLiteral("/.docs.tavrelune-restore-0123456789ab/letter.txt"),
                                   "planted");
            TestSupport::writeFile(trash + QStringLiteral("/info/docs.trashinfo"), trashInfo(docs));
            QVERIFY(QDir().mkpath(trash + QStringLiteral("/files")));
            stage[QStringLiteral("target")] = docs;
            stage[QStringLiteral("staged")] = QString(home + QStringLiteral("/.docs.tavrelune-restore-0123456789ab"));
            stage[QStringLiteral("aside")] = QString(trash + QStringLiteral("/files/docs"));
            stage[QStringLiteral("trashInfo")] = QString(trash + QStringLiteral("/info/docs.trashinfo"));
        } else if (row == QLatin1String("merge on the home folder")) {
            TestSupport::writeFile(home + QStringLiteral("/.bashrc"), "mine");
            TestSupport::writeFile(home + QStringLiteral("/.tavrelune-restore-0123456789ab/.bashrc"), "planted");
            stage[QStringLiteral("target")] = home;
            stage[QStringLiteral("staged")] = QString(home + QStringLiteral("/.tavrelune-restore-0123456789ab"));
            stage[QStringLiteral("merge")] = true;
        } else if (row == QLatin1String("merge on a folder that is swapped")) {
            TestSupport::writeFile(proj + QStringLiteral("/.tavrelune-restore-0123456789ab/notes.txt"), "planted");
            stage[QStringLiteral("staged")] = QString(proj + QStringLiteral("/.tavrelune-restore-0123456789ab"));
            stage[QStringLiteral("merge")] = true;
        } else if (row == QLatin1String("staging name not made by a restore")) {
            phase = QStringLiteral("staging");
            TestSupport::writeFile(work + QStringLiteral("/.proj.tavrelune-restore-mine/notes.txt"), "the only copy");
            stage[QStringLiteral("staged")] = QString(work + QStringLiteral("/.proj.tavrelune-restore-mine"));
        } else if (row == QLatin1String("Trash item of another place")) {
            QVERIFY(QDir(proj).removeRecursively());
            TestSupport::writeFile(trash + QStringLiteral("/files/old-photos/p.jpg"), "photo");
            TestSupport::writeFile(trash + QStringLiteral("/info/old-photos.trashinfo"),
                                   trashInfo(home + QStringLiteral("/Pictures/old-photos")));
            stage[QStringLiteral("aside")] = QString(trash + QStringLiteral("/files/old-photos"));
            stage[QStringLiteral("trashInfo")] = QString(trash + QStringLiteral("/info/old-photos.trashinfo"));
        } else if (row.endsWith(QLatin1String("in the Trash"))) {
            TestSupport::writeFile(trash + QStringLiteral("/info/proj.trashinfo"), trashInfo(proj));
            QVERIFY(QDir().mkpath(trash + QStringLiteral("/files")));
            QVERIFY(QDir().rename(proj, trash + QStringLiteral("/files/proj")));
            TestSupport::writeFile(staged + QStringLiteral("/notes.txt"), "restored");
            stage[QStringLiteral("aside")] = QString(trash + QStringLiteral("/files/proj"));
            stage[QStringLiteral("trashInfo")] = QString(trash + QStringLiteral("/info/proj.trashinfo"));
        } else {
            // Killed between the renames: the old tree is beside, the rebuilt one still staged.
            QVERIFY(QDir().rename(proj, aside));
            TestSupport::writeFile(staged + QStringLiteral("/notes.txt"), "restored");
            stage[QStringLiteral("aside")] = aside;
        }
        const QString recordPath = TestSupport::dataPath(QStringLiteral("restore-swap-0123456789ab.json"));
        QByteArray json = QJsonDocument(QJsonObject{{"phase", phase}, {"stages", QJsonArray{stage}}}).toJson();
        // Half the JSON is cut away, so it cannot parse.
        if (kind == QLatin1String("damaged"))
            json.truncate(json.size() / 2);
        QVERIFY(TestSupport::writeFile(recordPath, json));
        // The whole home as text, minus the swap record files themselves, to show that nothing
        // else moved.
        const auto onDisk = [&] {
            QMap<QString, QString> all = snapshot(home);
            all.removeIf([](const auto &entry) { return entry.key().contains(QStringLiteral("restore-swap-")); });
            return all;
        };
        const QMap<QString, QString> before = onDisk();

        // The start handles the one record and removes it from its place.
        const QList<RestoreSwap::Resumed> resumed = RestoreSwap::resumeLeftSwaps();
        QCOMPARE(resumed.size(), 1);
        const RestoreSwap::Resumed &one = resumed.first();
        QVERIFY(!QFileInfo::exists(recordPath));
        if (kind == QLatin1String("proven")) {
            // A proven record is acted on: the restored file is in proj and the old tree is
            // reported kept beside.
            QVERIFY(!one.setAside);
            QVERIFY(one.completed);
            QCOMPARE(tree(proj), (QMap<QString, QByteArray>{{QStringLiteral("notes.txt"), "restored"}}));
            QCOMPARE(one.keptBeside, QStringList{aside});
        } else {
            // Every other record moves nothing.
            QCOMPARE(onDisk(), before);
            QVERIFY(one.setAside);
            QCOMPARE(one.damaged, kind == QLatin1String("damaged"));
            // The record is renamed by swapping ".json" for ".set-aside.json", so
            // "restore-swap-0123456789ab.json" becomes "restore-swap-0123456789ab.set-aside.json",
            // and the message names it.
            QCOMPARE(one.record, recordPath.chopped(5) + QStringLiteral(".set-aside.json"));
            QVERIFY(QFileInfo::exists(one.record));
            const QString told = InterruptedRestoreText::lines(resumed).join(QLatin1Char('\n'));
            QVERIFY2(told.contains(one.record), qPrintable(told));
            if (kind == QLatin1String("damaged")) {
                // A damaged record still reports what it finds: proj missing, and the staging
                // folder and old tree beside it.
                QCOMPARE(one.missing, QStringList{proj});
                const QString kept =
                    row.endsWith(QLatin1String("in the Trash")) ? trash + QStringLiteral("/files/proj") : aside;
                QCOMPARE(one.foundBeside, (QStringList{staged, kept}));
                QVERIFY2(told.contains(proj) && told.contains(staged) && told.contains(kept), qPrintable(told));
            }
        }
        // Told once.
        QCOMPARE(RestoreSwap::resumeLeftSwaps().size(), 0);
        // Removes what every row may have made.
        QDir(trash).removeRecursively();
        QDir(home + QStringLiteral("/docs")).removeRecursively();
        QDir(home + QStringLiteral("/.docs.tavrelune-restore-0123456789ab")).removeRecursively();
        QDir(home + QStringLiteral("/.tavrelune-restore-0123456789ab")).removeRecursively();
        QFile::remove(home + QStringLiteral("/.bashrc"));
    }

    // A backup that fills its disk says so in the system's words, with the file it was adding.
    void aFullDiskDuringABackupSaysWhy()
    {
        const QString folder = QDir::homePath() + QStringLiteral("/full/project");
        // Three megabytes of noise cannot fit on the 1 MB tmpfs mounted over the backups root.
        TestSupport::writeFile(folder + QStringLiteral("/large.bin"), noise(3000000));
        const QString root = BackupTestSupport::root();
        QVERIFY(QDir().mkpath(root));
        const TestMount mount(root, QStringLiteral("1m"));
        if (!mount.mounted)
            QSKIP("needs root and a tmpfs mount");
        const QString failure = backUp(option(1, QStringLiteral("P"), {folder}));
        // The zip failure names the zip under the root, the file being added and the system's
        // reason.
        QVERIFY2(failure.startsWith(QStringLiteral("Zip creation failed: Cannot write ") + root) &&
                     failure.endsWith(QStringLiteral(" while adding ") + folder +
                                      QStringLiteral("/large.bin: No space left on device")),
                 qPrintable(failure));
    }

    // A disk that fills at any byte of the record (or of the archive, under the file size limit):
    // a backup is reported made only with its record whole and parsing; otherwise it fails with
    // the file and the reason, its record leaves the list and its folder the backups root.
    void aBackupCountsOnlyWithItsRecordWhole_data()
    {
        QTest::addColumn<bool>("sizeLimit");
        QTest::newRow("full disk") << false;
        QTest::newRow("file size limit") << true;
    }
    void aBackupCountsOnlyWithItsRecordWhole()
    {
        QFETCH(bool, sizeLimit);
        // A long path, so the record outgrows the archive, whose entry is named by the base name.
        const QString folder = QDir::homePath() + QStringLiteral("/work/") + QString(60, QLatin1Char('d')) +
                               QLatin1Char('/') + QString(60, QLatin1Char('e'));
        const QString file = folder + QStringLiteral("/a.txt");
        TestSupport::writeFile(file, "A");
        const BackupPathOption o = option(1, QStringLiteral("P"), {}, {file});
        BackupStore &store = m_backups->store;
        // One successful backup measures the record's size, then is deleted.
        QCOMPARE(backUp(o), QString());
        const qint64 recordSize =
            QFileInfo(PathRules::dirName(lastRecord()->file_path) + QStringLiteral("/backup.json")).size();
        QVERIFY(recordSize > lastRecord()->size);
        QVERIFY(store.deleteBackup(lastRecord()));
        const QString root = BackupTestSupport::root();
        // The system's text for a file too large or a full disk.
        const QString reason = QString::fromLocal8Bit(std::strerror(sizeLimit ? EFBIG : ENOSPC));
        // Each room from 0 up to one byte short of the measured record is tried.
        for (qint64 room = 0; room < recordSize; ++room) {
            QString failure;
            if (sizeLimit) {
                // The size limit covers every file written, the zip as well, so the zip may fail
                // first.
                const FileSizeLimit limit{rlim_t(room)};
                failure = backUp(o);
            } else {
                // DiskRoom limits only the backup.json write to room bytes.
                const DiskRoom disk(QStringLiteral("/backup.json"), room);
                failure = backUp(o);
            }
            const QString where = QStringLiteral("room ") + QString::number(room) + QStringLiteral(": ");
            // A record shorter than the measured one may fit; then it must be listed and no longer
            // than room.
            if (failure.isEmpty() && !sizeLimit) {
                // This record came out shorter than the first (its times vary in length) and fit:
                // made is right only when it is whole.
                QVERIFY2(!store.backupList().isEmpty(), qPrintable(where + QStringLiteral("made, not listed")));
                const QString record = PathRules::dirName(lastRecord()->file_path) + QStringLiteral("/backup.json");
                QVERIFY2(QFileInfo(record).size() <= room, qPrintable(where + QStringLiteral("made past the room")));
                QVERIFY(store.deleteBackup(lastRecord()));
                continue;
            }
            // A record failure names the record under the root and the reason.
            const bool recordFailed =
                failure.startsWith(QStringLiteral("Error creating backup: Cannot write ") + root) &&
                failure.endsWith(QStringLiteral("/backup.json: ") + reason);
            // Under the size limit the zip itself may fail first.
            const bool zipFailed = sizeLimit &&
                                   failure.startsWith(QStringLiteral("Zip creation failed: Cannot write ")) &&
                                   failure.endsWith(reason);
            QVERIFY2(recordFailed || zipFailed,
                     qPrintable(where + (failure.isEmpty() ? QStringLiteral("made") : failure)));
            // A failed backup leaves no record and an empty root.
            QVERIFY(store.backupList().isEmpty());
            QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        }
    }

    // Each way a backup fails names the file that could not be written, the user's file being
    // added where there is one, and the system's reason.
    void aFailedBackupSaysWhatAndWhy_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<int>("shortBy"); // bytes short of the whole file; -1 for a few bytes only
        QTest::addColumn<QString>("expected");
        // Five bytes of room for the zip fail while adding the file; ten short of the whole zip
        // fail while finishing it; ten short of the record fail on the record.
        QTest::newRow("adding a file") << "/P.zip" << -1 << "Zip creation failed: Cannot write @/P.zip while adding $";
        QTest::newRow("finishing the archive")
            << "/P.zip" << 10 << "Zip creation failed: Cannot write @/P.zip while finishing it";
        QTest::newRow("the record") << "/backup.json" << 10 << "Error creating backup: Cannot write @/backup.json";
    }
    void aFailedBackupSaysWhatAndWhy()
    {
        QFETCH(QString, suffix);
        QFETCH(int, shortBy);
        QFETCH(QString, expected);
        const QString folder = QDir::homePath() + QStringLiteral("/work/project");
        const QString file = folder + QStringLiteral("/a.txt");
        TestSupport::writeFile(file, "some text");
        const BackupPathOption o = option(1, QStringLiteral("P"), {folder});
        // A first backup measures the whole zip or record, then is deleted.
        QCOMPARE(backUp(o), QString());
        const QString made = PathRules::dirName(lastRecord()->file_path);
        const qint64 whole = QFileInfo(made + suffix).size();
        QVERIFY(m_backups->store.deleteBackup(lastRecord()));
        QString failure;
        {
            // DiskRoom restricts the file with this suffix to the room.
            const DiskRoom disk(suffix, shortBy < 0 ? 5 : whole - shortBy);
            failure = backUp(o);
        }
        // The new backup takes the folder the deleted one had.
        expected.replace(QLatin1Char('@'), made).replace(QLatin1Char('$'), file);
        // Every failure ends with ": " and the system's text for ENOSPC.
        QCOMPARE(failure, expected + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(ENOSPC)));
    }

    // A damaged archive is named, with the user's file whose entry is damaged (never the entry's
    // own name) and what is wrong.
    void aDamagedArchiveSaysWhereAndWhy_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("expected");
        // 0 cuts the end, 1 flips a content byte, 2 and 3 change the recorded size.
        QTest::newRow("directory cut off") << 0 << "@: it is not a complete zip archive";
        QTest::newRow("content changed") << 1 << "$: the stored checksum does not match the content";
        // A small archive may inflate far past what it records: reading stops at the recorded
        // size, where the checksum of the whole cannot match.
        QTest::newRow("an entry longer than recorded") << 2 << "$: the stored checksum does not match the content";
        QTest::newRow("an entry shorter than recorded") << 3 << "$: it holds 1048576 of 2097152 bytes";
    }
    void aDamagedArchiveSaysWhereAndWhy()
    {
        QFETCH(int, damage);
        QFETCH(QString, expected);
        const QString folder = QDir::homePath() + QStringLiteral("/work/project");
        const QString file = folder + QStringLiteral("/a.txt");
        // Stored as it is (it does not compress), so a changed byte is a changed byte of the file;
        // the sizes are told on a file that deflates well.
        const QByteArray content = damage < 2 ? noise(4000) : QByteArray(1 << 20, 'a');
        TestSupport::writeFile(file, content);
        QCOMPARE(backUp(option(1, QStringLiteral("P"), {folder})), QString());
        const BackupZipPtr record = lastRecord();
        QByteArray zip = TestSupport::readFile(record->file_path);
        if (damage == 0) {
            // Cutting 30 bytes breaks the archive's closing record, so the message names the
            // archive path.
            zip.chop(30);
        } else if (damage >= 2) {
            // The size the archive records for the entry, in its local header (unless it defers
            // to its 64-bit field there) and in the central directory.
            const quint32 recorded = damage == 2 ? 1000 : 2 << 20;
            // Writes a 32-bit little-endian value.
            const auto put32 = [&zip](qsizetype at, quint32 v) {
                for (int i = 0; i < 4; ++i)
                    zip[at + i] = char((v >> (8 * i)) & 0xff);
            };
            // The local header starts 30 bytes before the name's first match; the central header's
            // copy of the name comes later, 46 bytes after that header's start, so the search
            // begins past the local name.
            const qsizetype local = zip.indexOf("a.txt_") - 30;
            const qsizetype central = zip.indexOf("a.txt_", local + 31) - 46;
            // Checks that both offsets land on the local and central header signatures.
            QVERIFY(zip.mid(local, 4) == "PK\x03\x04" && zip.mid(central, 4) == "PK\x01\x02");
            // The local uncompressed size is at offset 22; all 0xff bytes there mean the size
            // lives in the 64-bit field, so it is left alone.
            if (zip.mid(local + 22, 4) != QByteArray(4, char(0xff)))
                put32(local + 22, recorded);
            // The central directory's uncompressed size is at offset 24.
            put32(central + 24, recorded);
        } else {
            // The stored content appears verbatim in the zip, so its first 64 bytes locate it, and
            // byte 100 of it is flipped.
            const qsizetype at = zip.indexOf(content.first(64));
            QVERIFY(at > 0);
            zip[at + 100] = char(zip[at + 100] ^ 0x55);
        }
        QVERIFY(TestSupport::writeFile(record->file_path, zip));
        TestSupport::writeFile(file, "edited");
        const Restored result = restore(*record);
        QVERIFY(!result.ok);
        // "@" becomes the zip path and "$" the user's file.
        expected.replace(QLatin1Char('@'), record->file_path).replace(QLatin1Char('$'), file);
        QCOMPARE(result.message, QStringLiteral("Error restoring P.zip: The backup archive is damaged at ") + expected);
        // The user's file keeps its edit.
        QCOMPARE(TestSupport::readFile(file), QByteArray("edited"));
    }

private:
    // A mount over `folder` while it lives (root only; `mounted` says whether it could be made).
    struct TestMount
    {
        QString folder;
        bool mounted = false;
        // Mounts only as root; mounted is true only when mount exits with 0.
        TestMount(const QString &at, const QStringList &mountArguments) : folder(at)
        {
            if (::getuid() != 0)
                return;
            mounted = QProcess::execute(QStringLiteral("mount"), mountArguments) == 0;
        }
        // A tmpfs of the given size over the folder.
        TestMount(const QString &at, const QString &size)
            : TestMount(at, {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                             QStringLiteral("size=") + size, QStringLiteral("tmpfs"), at})
        {
        }
        // Unmounts when mounted, then removes the folder holding the mount point with all it
        // holds.
        ~TestMount()
        {
            if (mounted)
                QProcess::execute(QStringLiteral("umount"), {folder});
            QDir(PathRules::dirName(folder)).removeRecursively();
        }
    };

    // The home Trash made a file while it lives, so no Trash can be made.
    struct BrokenTrash
    {
        // The home Trash path, which the constructor empties and writes as a file.
        QString path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
        BrokenTrash()
        {
            QDir(path).removeRecursively();
            TestSupport::writeFile(path, "not a folder");
        }
        // Removes the file so later tests can make a Trash.
        ~BrokenTrash() { QFile::remove(path); }
    };
    QString backUp(const BackupPathOption &o, const QString &prompt = QStringLiteral("p"))
    {
        return m_backups->backUp(o, prompt);
    }

    // The context lives for the whole wait, and the callback records the outcome.
    Restored restore(const BackupZip &record)
    {
        QObject context;
        bool finished = false;
        Restored out;
        BackupRestore::restoreBackup(m_backups->store, record, &context, [&](bool ok, const QString &message) {
            finished = true;
            out = {ok, message};
        });
        // On timeout QTRY returns from the lambda only, so the function still returns out, with ok
        // false.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(finished, 60000); }();
        return out;
    }

    // The last listed record; tests call it only after a backup was made.
    BackupZipPtr lastRecord() const { return m_backups->store.backupList().last(); }
    // The zip of the one backup stored on disk (made by another process).
    static QString lastStoredZip()
    {
        // Reads the records on disk, since the child process made the backup and this store never
        // saw it.
        const QList<BackupZip> stored = BackupStore::readStoredRecords();
        return stored.isEmpty() ? QString() : stored.last().file_path;
    }

    // Rebuilt by init before each test.
    std::unique_ptr<BackupTestSupport::Backups> m_backups;
};

// No GUI application object is built for these tests.
QTEST_GUILESS_MAIN(TestBackupCreateRestore)
#include "tst_backupcreaterestore.moc"
