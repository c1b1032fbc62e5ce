/*
 * Tests the backup zipper, which packs chosen folders and files into one archive and returns a
 * result holding success, the error text, the archive size and path, and a map from each entry's
 * random key to the real path it came from. Each slot builds a small tree under a QTemporaryDir
 * and calls zipBackupPaths, either through the zip helper or directly with a progress callback. It
 * then reads the archive back through TestSupport::zipEntries or the unzip program. The full-disk
 * slot zips once for the real size, then again at every smaller room, and the failures slot checks
 * the message prefix for each kind of bad input.
 */
#include "DiskRoom.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "ZipEntries.h"
#include "backup/BackupZipWorker.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <cerrno>
#include <cstring>

namespace {
// Builds the request from its three parts (paths, archive path, excluded folder) for slots that
// need no progress callback.
BackupZipResult zip(const QStringList &paths, const QString &zipPath, const QString &excluded = {})
{
    // The braces build the request in the order paths, archive path, excluded folder; slots that
    // need progress reports call the worker directly instead.
    return BackupZipWorker::zipBackupPaths({paths, zipPath, excluded});
}
} // namespace

class TestBackupZipWorker : public QObject
{
    Q_OBJECT
private slots:
    void entriesAreNamedByPathAndKey()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("project"));
        const QString notes = dir.filePath(QStringLiteral("other/notes.md"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        // The tree mixes a plain file, a nested one, a dot file, a name written as escaped bytes,
        // a file chosen on its own, a link to a folder outside the tree and an empty folder.
        TestSupport::writeFile(folder + QStringLiteral("/a.txt"), "A");
        TestSupport::writeFile(folder + QStringLiteral("/sub/b.txt"), "B");
        TestSupport::writeFile(folder + QStringLiteral("/.hidden"), "H");
        TestSupport::writeFile(folder + QStringLiteral("/sub/\xc3\xa9t\xc3\xa9.txt"), "U");
        TestSupport::writeFile(notes, "N");
        TestSupport::writeFile(outside + QStringLiteral("/not-followed.txt"), "X");
        // The link names a folder outside the chosen one, so following it would pull
        // not-followed.txt into the archive.
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/linked")));
        // An empty folder adds no entry, which is why six entries are expected below rather than
        // seven.
        QDir().mkpath(folder + QStringLiteral("/empty"));

        // Neither the out folder nor its spaced subfolder exists yet, so the worker has to create
        // them before writing.
        const QString zipPath = dir.filePath(QStringLiteral("out/v0 A/A.zip"));
        int reports = 0;
        qint64 lastDone = -1, lastTotal = -1;
        const BackupZipResult result =
            BackupZipWorker::zipBackupPaths({{folder, notes}, zipPath, {}}, [&](qint64 done, qint64 total) {
                ++reports;
                lastDone = done;
                lastTotal = total;
            });
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.error.isNull());
        QCOMPARE(result.zipPath, zipPath);
        QCOMPARE(result.size, QFileInfo(zipPath).size());
        // Six entries are counted: a.txt, sub/b.txt, .hidden, the escaped name, notes.md and
        // linked, so the final report reads 6 of 6.
        QCOMPARE(lastDone, 6);
        QCOMPARE(lastTotal, 6);
        // At least two reports means progress is told while the work runs and not only once at the
        // end.
        QVERIFY(reports >= 2);

        const BackupEntryPaths &map = result.key_id_value_original_path;
        // Entries are keyed "name_key", with the key appended after the last underscore.
        const QMap<QString, QByteArray> entries = TestSupport::zipEntries(zipPath);
        QCOMPARE(entries.size(), 6);
        QCOMPARE(map.size(), 6);
        const QMap<QString, QString> expected{
            {QStringLiteral("a.txt"), folder + QStringLiteral("/a.txt")},
            {QStringLiteral("sub/b.txt"), folder + QStringLiteral("/sub/b.txt")},
            {QStringLiteral(".hidden"), folder + QStringLiteral("/.hidden")},
            {QStringLiteral("sub/\xc3\xa9t\xc3\xa9.txt"), folder + QStringLiteral("/sub/\xc3\xa9t\xc3\xa9.txt")},
            {QStringLiteral("notes.md"), notes},
            {QStringLiteral("linked"), folder + QStringLiteral("/linked")}};
        QStringList names;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            // A UUID string holds only hex digits and dashes, so the last underscore always
            // separates the key even when a name has its own underscores.
            const qsizetype underscore = it.key().lastIndexOf(QLatin1Char('_'));
            const QString name = it.key().left(underscore);
            const QString key = it.key().mid(underscore + 1);
            names.append(name);
            // 36 characters is the braceless UUID form: 32 hex digits plus 4 dashes.
            QCOMPARE(key.size(), 36);
            QCOMPARE(QUuid::fromString(key).version(), QUuid::Random);
            // For example the entry "sub/b.txt_<key>" must map through the result to folder +
            // "/sub/b.txt"; notes.md maps to its own path outside the folder.
            QCOMPARE(map.value(key), expected.value(name));
            // The link is kept as itself (its target), never followed into the folder it names.
            QCOMPARE(it.value(), name == QLatin1String("linked") ? QFile::encodeName(outside)
                                                                 : TestSupport::readFile(expected.value(name)));
        }
        // Both lists are sorted so they compare as sets of names, whatever order the random keys
        // give the entries.
        names.sort();
        QStringList wanted = expected.keys();
        wanted.sort();
        QCOMPARE(names, wanted);
        // Only the finished archive is left, no temporary file.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("out/v0 A"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("A.zip")});
    }

    // Entries deflated on the pool, stored, streamed (a file too large to hold) and links all read
    // back the same through unzip and through the library our restore uses.
    void theArchiveIsReadableByUnzip()
    {
        // The archive is also checked by the standard unzip program; without it on PATH the slot
        // is skipped rather than failed.
        const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
        if (unzip.isEmpty())
            QSKIP("unzip is not installed");
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("src"));
        // 200000 bytes from a fixed-seed generator, taking the top byte of each step, so every run
        // writes the same bytes and a failure repeats.
        QByteArray noise(200000, Qt::Uninitialized);
        quint32 seed = 12345;
        for (char &c : noise)
            c = char((seed = seed * 1103515245u + 12345u) >> 24);
        const QMap<QString, QByteArray> files{{QStringLiteral("empty"), QByteArray()},
                                              {QStringLiteral("noise.bin"), noise},
                                              {QStringLiteral("text.txt"), QByteArray("line\n").repeated(5000)},
                                              {QStringLiteral("big/large.log"), QByteArray(33 << 20, 'L')}};
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            TestSupport::writeFile(folder + QLatin1Char('/') + it.key(), it.value());
        // 300 small files under many/, each holding its own index as text, so the archive has many
        // entries.
        for (int i = 0; i < 300; ++i)
            TestSupport::writeFile(folder + QStringLiteral("/many/") + QString::number(i), QByteArray::number(i));
        // A relative link: its entry must hold the target text "text.txt", not the contents of
        // text.txt.
        QVERIFY(QFile::link(QStringLiteral("text.txt"), folder + QStringLiteral("/link")));
        const QString zipPath = dir.filePath(QStringLiteral("all.zip"));
        const BackupZipResult result = zip({folder}, zipPath);
        QVERIFY2(result.ok, qPrintable(result.error));

        QProcess test;
        // unzip -tq tests every entry quietly; exit code 0 means all of them read back intact.
        test.start(unzip, {QStringLiteral("-tq"), zipPath});
        // Waits up to 120000 ms, since the 33 MB file takes time to check.
        QVERIFY(test.waitForFinished(120000));
        QVERIFY2(test.exitStatus() == QProcess::NormalExit && test.exitCode() == 0,
                 QByteArray(test.readAllStandardOutput() + test.readAllStandardError()).constData());

        const QMap<QString, QByteArray> entries = TestSupport::zipEntries(zipPath);
        // 4 named files + 300 numbered ones + 1 link = 305 entries.
        QCOMPARE(entries.size(), files.size() + 300 + 1);
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            // The name is the part before the key's underscore.
            const QString name = it.key().left(it.key().lastIndexOf(QLatin1Char('_')));
            if (name == QLatin1String("link"))
                QCOMPARE(it.value(), QByteArray("text.txt"));
            else if (files.contains(name))
                QCOMPARE(it.value(), files.value(name));
            else
                QCOMPARE(it.value(), QByteArray::number(name.mid(5).toInt()));
        }
    }

    void emptyFolderGivesAnEmptyArchive()
    {
        QTemporaryDir dir;
        // Even with nothing to pack, the archive file must still be written and the key map left
        // empty.
        QDir().mkpath(dir.filePath(QStringLiteral("empty")));
        const BackupZipResult result =
            zip({dir.filePath(QStringLiteral("empty"))}, dir.filePath(QStringLiteral("e.zip")));
        QVERIFY(result.ok);
        QVERIFY(result.key_id_value_original_path.isEmpty());
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("e.zip"))).isFile());
    }

    void theExcludedFolderIsNotDescended()
    {
        QTemporaryDir dir;
        // The new archive is written inside docs, the very tree being backed up, next to an older
        // backup.
        TestSupport::writeFile(dir.filePath(QStringLiteral("docs/tavrelune/backups/v0 A/A.zip")), "old backup");
        TestSupport::writeFile(dir.filePath(QStringLiteral("docs/tavrelune/backup_paths.json")), "{}");
        // The excluded folder holds both the old A.zip and the new B.zip, so neither may be
        // archived; only backup_paths.json remains.
        const BackupZipResult result = zip({dir.filePath(QStringLiteral("docs"))},
                                           dir.filePath(QStringLiteral("docs/tavrelune/backups/v1 B/B.zip")),
                                           dir.filePath(QStringLiteral("docs/tavrelune/backups")));
        QVERIFY(result.ok);
        const QStringList paths = result.key_id_value_original_path.values();
        // Exactly one path is in the map, proving the worker never went down into the backups
        // folder.
        QCOMPARE(paths, QStringList{dir.filePath(QStringLiteral("docs/tavrelune/backup_paths.json"))});
    }

    // A disk that fills at any byte of the archive: the backup is reported made only when every
    // entry reads back, and otherwise fails naming the archive, the file being added (its real path)
    // and the system's reason, with nothing left at the zip's path.
    void aFullDiskAtEveryOffsetOfTheArchive_data()
    {
        // Two ways to run short: a disk with limited room, or a per-process file size limit, which
        // the system reports as EFBIG instead of ENOSPC.
        QTest::addColumn<bool>("sizeLimit");
        QTest::newRow("full disk") << false;
        QTest::newRow("file size limit") << true;
    }
    void aFullDiskAtEveryOffsetOfTheArchive()
    {
        QFETCH(bool, sizeLimit);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("project"));
        QStringList files;
        for (const char *name : {"a.txt", "sub/b.txt", "sub/c.txt"}) {
            files.append(folder + QLatin1Char('/') + QLatin1String(name));
            TestSupport::writeFile(files.last(), QByteArray(name).repeated(20));
        }
        const QString zipPath = dir.filePath(QStringLiteral("out/P.zip"));
        // A first unlimited run gives the real archive size that the loop below stays under.
        const BackupZipResult whole = zip({folder}, zipPath);
        QVERIFY2(whole.ok, qPrintable(whole.error));
        // The error must end with the system's own text for the matching errno, read in the local
        // encoding.
        const QString reason = QString::fromLocal8Bit(std::strerror(sizeLimit ? EFBIG : ENOSPC));
        // Every room from 0 up to one byte short is tried; for a 500-byte archive that is rooms 0
        // to 499, each of which must fail.
        for (qint64 room = 0; room < whole.size; ++room) {
            QFile::remove(zipPath);
            BackupZipResult result;
            if (sizeLimit) {
                // The limit object lives only inside this branch, so the zip call after it and the
                // next pass start without it.
                const FileSizeLimit limit{rlim_t(room)};
                result = zip({folder}, zipPath);
            } else {
                // The room is likewise held only for this branch's zip call.
                const DiskRoom disk(QStringLiteral("/P.zip"), room);
                result = zip({folder}, zipPath);
            }
            const QString where = QStringLiteral("room ") + QString::number(room) + QStringLiteral(": ");
            // A success in less room than the archive needs is always wrong; the readability check
            // first tells an unreadable archive apart from one that merely fit.
            if (result.ok) {
                // Entries are deflated the same way each time, so a success must not fit in less.
                QVERIFY2(TestSupport::zipEntries(zipPath).size() == 3,
                         qPrintable(where + QStringLiteral("unreadable")));
                QFAIL(qPrintable(where + QStringLiteral("reported made in less room than the archive needs")));
            }
            const QString prefix = QStringLiteral("Zip creation failed: Cannot write ") + zipPath;
            QVERIFY2(result.error.startsWith(prefix) && result.error.endsWith(QStringLiteral(": ") + reason),
                     qPrintable(where + result.error));
            // The middle is what lies between the archive path and ": reason"; the + 2 counts the
            // ": " separator.
            const QString middle = result.error.mid(prefix.size()).chopped(reason.size() + 2);
            // Accepted middles are nothing, " while finishing it", or " while adding " (14
            // characters) followed by one of the three real file paths.
            QVERIFY2(middle.isEmpty() || middle == QStringLiteral(" while finishing it") ||
                         (middle.startsWith(QStringLiteral(" while adding ")) && files.contains(middle.mid(14))),
                     qPrintable(where + result.error));
            // A failed run leaves neither the archive nor any hidden temporary file in out.
            QVERIFY(!QFileInfo::exists(zipPath));
            QCOMPARE(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }

    void failures_data()
    {
        // Each row gives the paths, an archive path with '@' standing for the temporary folder,
        // and the expected start of the error.
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("zipName");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty zip path") << QStringList{} << ""
                                        << "Invalid or empty zip path";
        QTest::newRow("relative zip path") << QStringList{} << "rel/a.zip"
                                           << "Invalid or empty zip path";
        QTest::newRow("relative path") << QStringList{"src"} << "@/a.zip"
                                       << "Invalid path: src";
        QTest::newRow("empty path") << QStringList{""} << "@/a.zip"
                                    << "Invalid path: ";
        QTest::newRow("vanished") << QStringList{"@/gone"} << "@/a.zip"
                                  << "Path not found: @/gone";
        // src/f.txt is a file, so no folder can be made under it; only the prefix is checked
        // because the rest is system text.
        QTest::newRow("zip folder cannot be made") << QStringList{"@/src"} << "@/src/f.txt/a.zip"
                                                   << "Zip creation failed: ";
    }
    void failures()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, zipName);
        QFETCH(QString, error);
        QTemporaryDir dir;
        TestSupport::writeFile(dir.filePath(QStringLiteral("src/f.txt")), "F");
        // Replaces '@' with the temporary folder, so rows can name absolute paths that exist only
        // for this run.
        const auto place = [&](QString s) { return s.replace(QLatin1Char('@'), dir.path()); };
        for (QString &p : paths)
            p = place(p);
        const BackupZipResult result = zip(paths, place(zipName));
        QVERIFY(!result.ok);
        QVERIFY(result.error.startsWith(place(error)));
        // A failure reports size 0 and writes nothing at the archive path.
        QCOMPARE(result.size, 0);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("a.zip"))));
    }
};

// No widgets are used, so the test runs under a QCoreApplication.
QTEST_GUILESS_MAIN(TestBackupZipWorker)
#include "tst_backupzipworker.moc"
