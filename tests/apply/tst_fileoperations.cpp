#include "ApplyTestSupport.h"
#include "FakeApplyUi.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "apply/FileOperations.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <tuple>
#include <unistd.h>

using namespace TestSupport;

namespace {

template <typename T> T resultOf(const QFuture<T> &future)
{
    if (!settle(future))
        qFatal("future did not finish");
    return future.result();
}

// A regular text file this process may read but not write: a read-only copy for an ordinary
// user; for root (who may write any ordinary file) a read-only kernel file.
QString unwritableFile(const QString &folder)
{
    if (geteuid() != 0) {
        const QString path = folder + QStringLiteral("/read-only.txt");
        writeFile(path, "locked\n");
        QFile::setPermissions(path, QFile::ReadOwner);
        return path;
    }
    const QString path = QStringLiteral("/sys/devices/system/cpu/possible");
    QFile probe(path);
    if (QFileInfo(path).isFile() && !probe.open(QIODevice::WriteOnly))
        return path;
    return {};
}

} // namespace

class TestFileOperations : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    QString base() const { return m_dir.path(); }
    // What the user allowed, for the tests that are not about it: the test's folder.
    WriteScope here() const { return WriteScope::within({base()}); }

private slots:
    void emptyPath()
    {
        FakeApplyUi ui;
        QObject context;
        QCOMPARE(resultOf(FileOperations::upsertFile(ui, &context, QString(), QStringLiteral("x"), here())),
                 UpsertResult{});
        QCOMPARE(resultOf(FileOperations::recursivelyCreateFile(ui, QString(), QStringLiteral("x"), &context, here())),
                 false);
        const FileOperationResult deleted = resultOf(FileOperations::deleteFile(QString(), here()));
        QVERIFY(!deleted.success);
        QCOMPARE(deleted.error, QStringLiteral("File path is empty"));
        QVERIFY(!deleted.filePath && !deleted.message);
        QVERIFY(!FileOperations::entityExists(QString()) && !FileOperations::isRegularFile(QString()));
        QVERIFY(ui.dialogs.isEmpty());
    }

    // A folder and a file that is not UTF-8 text are left untouched, and the result says why.
    void refusesWhatIsNotATextFile()
    {
        FakeApplyUi ui;
        QObject context;
        const QString folder = base() + QStringLiteral("/folder");
        QVERIFY(QDir().mkpath(folder));
        const UpsertResult onFolder =
            resultOf(FileOperations::upsertFile(ui, &context, folder, QStringLiteral("x"), here()));
        QVERIFY(!onFolder.success);
        QCOMPARE(onFolder.os.code, EISDIR);
        QCOMPARE(onFolder.reason, QString::fromLocal8Bit(std::strerror(EISDIR)));
        QCOMPARE(onFolder.error,
                 QStringLiteral("Cannot write file ") + folder + QStringLiteral(": ") + onFolder.reason);
        QVERIFY(QFileInfo(folder).isDir());

        const QString binary = base() + QStringLiteral("/image.bin");
        const QByteArray bytes("\x89PNG\r\n\x1a\n\xff\xfe\x00", 11);
        QVERIFY(writeFile(binary, bytes));
        const UpsertResult onBinary =
            resultOf(FileOperations::upsertFile(ui, &context, binary, QStringLiteral("x"), here()));
        QVERIFY(!onBinary.success);
        QCOMPARE(onBinary.reason, QStringLiteral("the file is not UTF-8 text"));
        QCOMPARE(readFile(binary), bytes);
        QCOMPARE(ui.summaryMarks, 0);
        QVERIFY(ui.dialogs.isEmpty());
    }

    void createsMissingFolders()
    {
        FakeApplyUi ui;
        QObject context;
        const QString path = base() + QStringLiteral("/new/deep/a.txt");
        const UpsertResult result =
            resultOf(FileOperations::upsertFile(ui, &context, path, QStringLiteral("h\u00e9\n"), here()));
        QCOMPARE(result, (UpsertResult{true, QString(), QString(), UpsertErrorType::none}));
        QCOMPARE(readFile(path), QByteArray("h\xC3\xA9\n"));
        QCOMPARE(ui.summaryMarks, 1);
    }

    void overwriteGivesTheOldContent()
    {
        FakeApplyUi ui;
        QObject context;
        const QString path = base() + QStringLiteral("/old.txt");
        QVERIFY(writeFile(path, "\xEF\xBB\xBFold\r\n"));
        const UpsertResult first =
            resultOf(FileOperations::upsertFile(ui, &context, path, QStringLiteral("new\n"), here()));
        QVERIFY(first.success);
        QCOMPARE(first.oldContent, QStringLiteral("\uFEFFold\r\n")); // the byte-order mark is content
        QCOMPARE(readFile(path), QByteArray("new\n"));
        const UpsertResult again =
            resultOf(FileOperations::upsertFile(ui, &context, path, QStringLiteral("new\n"), here()));
        QCOMPARE(again.oldContent, QStringLiteral("new\n"));
        QCOMPARE(ui.summaryMarks, 2);
    }

    // A file that still holds the text the caller recorded gives that text back, not a second
    // decoded copy of it (a large file's would double its cost); anything else is read from disk.
    void recordedOldContentIsKeptWhenTheFileHoldsIt_data()
    {
        QTest::addColumn<QByteArray>("onDisk");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("kept");
        QTest::newRow("holds it") << QByteArray("h\xC3\xA9 \xF0\x9F\x98\x80\r\n") << QStringLiteral("hé 😀\r\n") << true;
        const QString seam = QString(64 * 1024 - 1, QLatin1Char('a')) + QStringLiteral("😀b");
        QTest::newRow("pair at a slice's edge") << seam.toUtf8() << seam << true;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("\uFEFFx") << true;
        QTest::newRow("empty") << QByteArray() << QString() << true;
        QTest::newRow("changed") << QByteArray("other\n") << QStringLiteral("old\n") << false;
        QTest::newRow("grew") << QByteArray("old\nmore") << QStringLiteral("old\n") << false;
        QTest::newRow("shrank") << QByteArray("ol") << QStringLiteral("old\n") << false;
        // Written out, a lone half is "?": a file of "?" is not that text.
        QTest::newRow("lone half recorded") << QByteArray("a?") << QStringLiteral("a") + QChar(0xd800) << false;
    }
    void recordedOldContentIsKeptWhenTheFileHoldsIt()
    {
        QFETCH(QByteArray, onDisk);
        QFETCH(QString, recorded);
        QFETCH(bool, kept);
        FakeApplyUi ui;
        QObject context;
        const QString path = base() + QStringLiteral("/recorded.txt");
        QVERIFY(writeFile(path, onDisk));
        const QString held = QStringView(recorded).toString(); // as an answer's texts are: on the heap
        const UpsertResult result =
            resultOf(FileOperations::upsertFile(ui, &context, path, QStringLiteral("new\n"), here(), held));
        QVERIFY(result.success && result.replacedExisting);
        QCOMPARE(result.oldContent, kept ? recorded : QString::fromUtf8(onDisk));
        QCOMPARE(result.oldContent.isSharedWith(held), kept && !recorded.isEmpty());
        QCOMPARE(readFile(path), QByteArray("new\n"));
    }

    // The path is probed exactly as written: a file whose name holds a backslash is found and
    // updated, and a ".." (over a folder that does not exist yet) is refused when the write is due,
    // whoever asked: it never lets a creation overwrite an existing file or make a folder.
    void pathsAreUsedAsGiven()
    {
        FakeApplyUi ui;
        QObject context;
        const QString odd = base() + QStringLiteral("/a\\b.txt");
        QVERIFY(writeFile(odd, "before"));
        const UpsertResult update =
            resultOf(FileOperations::upsertFile(ui, &context, odd, QStringLiteral("after"), here()));
        QCOMPARE(update.oldContent, QStringLiteral("before"));
        QVERIFY(!QFileInfo::exists(base() + QStringLiteral("/a/b.txt")));

        const QString existing = base() + QStringLiteral("/kept.txt");
        QVERIFY(writeFile(existing, "keep me"));
        const QString around = base() + QStringLiteral("/missing/../kept.txt");
        const UpsertResult created =
            resultOf(FileOperations::upsertFile(ui, &context, around, QStringLiteral("x"), here()));
        QVERIFY(!created.success);
        QCOMPARE(created.errorType, UpsertErrorType::other);
        QCOMPARE(created.reason, QStringLiteral("the path is not a plain absolute path"));
        QCOMPARE(readFile(existing), QByteArray("keep me"));
        QVERIFY(!QFileInfo::exists(base() + QStringLiteral("/missing")));
    }

    void permissionDenied()
    {
        const QString path = unwritableFile(base());
        if (path.isEmpty())
            QSKIP("no file here that this user cannot write");
        const QByteArray before = readFile(path);
        FakeApplyUi ui;
        auto context = std::make_unique<QObject>();
        const UpsertResult result =
            resultOf(FileOperations::upsertFile(ui, context.get(), path, QStringLiteral("x"), WriteScope::anywhere()));
        QVERIFY(!result.success);
        QCOMPARE(result.errorType, UpsertErrorType::permissionDenied);
        QVERIFY(result.os.isPermissionError());
        QCOMPARE(result.oldContent, QString());
        QCOMPARE(readFile(path), before);
        QCOMPARE(ui.dialogs.size(), 1);
        QCOMPARE(ui.dialogs[0].title, QStringLiteral("Permission Denied"));
        // The path once, then the system's reason.
        QCOMPARE(ui.dialogs[0].message,
                 QStringLiteral("Cannot update the file at ") + path + QStringLiteral(": ") + result.reason);
        QCOMPARE(ui.dialogs[0].message.count(path), 1);

        // Once the screen that asked is gone there is no dialog.
        context.reset();
        resultOf(FileOperations::upsertFile(ui, nullptr, path, QStringLiteral("x"), WriteScope::anywhere()));
        QCOMPARE(ui.dialogs.size(), 1);
    }

    // A write that fails part way (here: past the file size limit, as on a full disk) leaves the
    // file as it was and reports the system's reason, without a permission dialog.
    void failedUpdateKeepsTheFile()
    {
        FakeApplyUi ui;
        QObject context;
        const QString path = base() + QStringLiteral("/forty.txt");
        const QByteArray original(40 * 1024, 'o');
        QVERIFY(writeFile(path, original));
        UpsertResult result;
        {
            const FileSizeLimit limit(16 * 1024);
            result = resultOf(FileOperations::upsertFile(ui, &context, path, QString(64 * 1024, u'n'), here()));
        }
        QVERIFY(!result.success);
        QCOMPARE(result.errorType, UpsertErrorType::other);
        QCOMPARE(result.reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY(result.error.endsWith(result.reason));
        QCOMPARE(readFile(path), original);
        QVERIFY(ui.dialogs.isEmpty());
        QCOMPARE(ui.summaryMarks, 0);
    }

    // Two answers writing one file at once take turns: the file is one of them whole, and each
    // reports as old content what it really replaced.
    void writesToOneFileTakeTurns()
    {
        FakeApplyUi ui;
        QObject context;
        const QString path = base() + QStringLiteral("/shared.txt");
        QVERIFY(writeFile(path, "original\n"));
        const QString a(2000000, u'a');
        const QString b(2000000, u'b');
        const QFuture<UpsertResult> first = FileOperations::upsertFile(ui, &context, path, a, here());
        const QFuture<UpsertResult> second = FileOperations::upsertFile(ui, &context, path, b, here());
        const UpsertResult ra = resultOf(first);
        const UpsertResult rb = resultOf(second);
        QVERIFY(ra.success && rb.success);
        const QString final = QString::fromUtf8(readFile(path));
        QVERIFY(final == a || final == b);
        const UpsertResult &earlier = final == a ? rb : ra;
        const UpsertResult &later = final == a ? ra : rb;
        QCOMPARE(earlier.oldContent, QStringLiteral("original\n"));
        QCOMPARE(later.oldContent, final == a ? b : a);
    }

    // A link planted after the permission was decided (when the write is handed over, in the
    // worker before the path is judged again, or between that judgement and the writer) never
    // takes a create, an update or a delete outside what was allowed: the write is refused with
    // the reason, and nothing outside changes.
    void linkSwapsNeverEscape_data()
    {
        QTest::addColumn<int>("window");
        QTest::addColumn<QString>("operation"); // create, update or delete
        QTest::addColumn<QString>("relative");  // the path under the allowed folder
        QTest::addColumn<QString>("swapped");   // what becomes a link, under the allowed folder
        QTest::addColumn<QString>("linkTo");    // where it points, under the outside folder
        const QList<std::tuple<const char *, const char *, const char *, const char *, const char *>> swaps = {
            {"file to outside file", "update", "sub/target.txt", "sub/target.txt", "victim.txt"},
            {"file to another name outside", "update", "sub/target.txt", "sub/target.txt", "sub/target.txt"},
            {"folder to outside folder", "update", "sub/target.txt", "sub", "sub"},
            {"new file to outside file", "create", "sub/new.txt", "sub/new.txt", "victim.txt"},
            {"new file to missing outside file", "create", "sub/new.txt", "sub/new.txt", "planted.txt"},
            {"folder of a new file", "create", "sub/new.txt", "sub", "sub"},
            {"new folder to outside folder", "create", "fresh/deeper/new.txt", "fresh", "sub"},
            {"folder of a deleted file", "delete", "sub/target.txt", "sub", "sub"},
            {"the allowed folder itself", "update", "sub/target.txt", ".", ""},
        };
        const QList<std::pair<const char *, FileOperations::Window>> windows = {
            {"handed over", FileOperations::Window::handedOver},
            {"before the judgement", FileOperations::Window::beforeJudge},
            {"after the judgement", FileOperations::Window::afterJudge},
        };
        for (const auto &[window, value] : windows) {
            for (const auto &[name, operation, relative, swapped, linkTo] : swaps) {
                QTest::addRow("%s, %s", window, name)
                    << int(value) << QString::fromLatin1(operation) << QString::fromLatin1(relative)
                    << QString::fromLatin1(swapped) << QString::fromLatin1(linkTo);
            }
        }
    }
    void linkSwapsNeverEscape()
    {
        QFETCH(int, window);
        QFETCH(QString, operation);
        QFETCH(QString, relative);
        QFETCH(QString, swapped);
        QFETCH(QString, linkTo);
        const QString root = base() + QStringLiteral("/swap");
        QDir(root).removeRecursively();
        const QString allowed = root + QStringLiteral("/allowed");
        const QString outside = root + QStringLiteral("/outside");
        for (const QString &folder : {allowed, outside})
            QVERIFY(writeFile(folder + QStringLiteral("/sub/target.txt"), "mine\n"));
        QVERIFY(writeFile(outside + QStringLiteral("/victim.txt"), "victim\n"));
        const QMap<QString, QByteArray> before = snapshotOf(outside);

        const QString path = allowed + QLatin1Char('/') + relative;
        const QString swappedPath = swapped == QLatin1String(".") ? allowed : allowed + QLatin1Char('/') + swapped;
        const QString linkTarget = linkTo.isEmpty() ? outside : outside + QLatin1Char('/') + linkTo;
        bool swappedNow = false;
        FileOperations::setHookForTesting([&](FileOperations::Window now, const QString &written) {
            if (written != path || int(now) != window || swappedNow)
                return;
            if (QFileInfo(swappedPath).isDir())
                QVERIFY(QDir().rename(swappedPath, swappedPath + QStringLiteral(".moved")));
            else
                QFile::remove(swappedPath);
            swappedNow = QFile::link(linkTarget, swappedPath);
        });
        // What the user allowed, decided before anything was swapped.
        const WriteScope scope = WriteScope::within({allowed});
        FakeApplyUi ui;
        QObject context;
        QString reason;
        if (operation == QLatin1String("delete")) {
            const FileOperationResult deleted = resultOf(FileOperations::deleteFile(path, scope));
            QVERIFY(!deleted.success);
            reason = deleted.os.text;
        } else {
            const UpsertResult written =
                resultOf(FileOperations::upsertFile(ui, &context, path, QStringLiteral("escaped\n"), scope));
            QVERIFY(!written.success);
            QCOMPARE(written.replacedExisting, false);
            reason = written.reason;
        }
        FileOperations::setHookForTesting({});
        QVERIFY(swappedNow);
        // A link to nothing cannot be judged at all; any other swap changed where the path leads.
        const bool judgedAfter = window != int(FileOperations::Window::afterJudge);
        QCOMPARE(reason, QFileInfo::exists(linkTarget) || !judgedAfter
                             ? QStringLiteral("the path changed after it was checked")
                             : QStringLiteral("the path leads through a link that cannot be followed"));
        QCOMPARE(snapshotOf(outside), before);
        QCOMPARE(ui.summaryMarks, 0);
    }

    // A thread swaps a file, its folder or a new folder with a link to the outside as fast as it
    // can (renameat2 RENAME_EXCHANGE) while writes and deletes run: whatever lands, lands inside.
    void racingSwapsNeverEscape_data()
    {
        QTest::addColumn<QString>("operation"); // update, create or delete
        QTest::addColumn<QString>("swapped");   // the name under the allowed folder swapped with a link
        QTest::addColumn<QString>("linkTo");    // where the link points, under the outside folder
        QTest::addColumn<QString>("relative");  // the written path, "%1" the round
        QTest::newRow("file") << "update"
                              << "t.txt"
                              << "t.txt"
                              << "t.txt";
        QTest::newRow("folder of an existing file") << "update"
                                                    << "sub"
                                                    << "sub"
                                                    << "sub/t.txt";
        QTest::newRow("folder of a new file") << "create"
                                              << "sub"
                                              << "sub"
                                              << "sub/new%1.txt";
        QTest::newRow("new folder") << "create"
                                    << "new"
                                    << "mk"
                                    << "new/deep%1/f.txt";
        QTest::newRow("folder of a deleted file") << "delete"
                                                  << "sub"
                                                  << "sub"
                                                  << "sub/made.txt";
    }
    void racingSwapsNeverEscape()
    {
        QFETCH(QString, operation);
        QFETCH(QString, swapped);
        QFETCH(QString, linkTo);
        QFETCH(QString, relative);
        const QString root = base() + QStringLiteral("/race");
        QDir(root).removeRecursively();
        const QString allowed = root + QStringLiteral("/allowed");
        const QString outside = root + QStringLiteral("/outside");
        for (const QString &folder : {allowed, outside}) {
            QVERIFY(writeFile(folder + QStringLiteral("/t.txt"), "mine\n"));
            QVERIFY(writeFile(folder + QStringLiteral("/sub/t.txt"), "mine\n"));
            QVERIFY(writeFile(folder + QStringLiteral("/sub/made.txt"), "made\n"));
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/mk")));
        }
        QVERIFY(QDir().mkpath(allowed + QStringLiteral("/new")));
        // The real one, held open so a round can put the file back to delete whatever its name.
        const int real =
            ::open(QFile::encodeName(allowed + QStringLiteral("/sub")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(real >= 0);
        const QString bait = allowed + QLatin1Char('/') + swapped + QStringLiteral(".bait");
        QVERIFY(QFile::link(outside + QLatin1Char('/') + linkTo, bait));
        const QMap<QString, QByteArray> before = snapshotOf(outside);

        const WriteScope scope = WriteScope::within({allowed});
        std::atomic<bool> stop = false;
        const QByteArray a = QFile::encodeName(allowed + QLatin1Char('/') + swapped);
        const QByteArray b = QFile::encodeName(bait);
        std::thread racer([&] {
            while (!stop)
                ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE);
        });
        FakeApplyUi ui;
        QObject context;
        int landed = 0;
        for (int round = 0; round < 250; ++round) {
            const QString path = allowed + QLatin1Char('/') + relative.arg(round);
            if (operation == QLatin1String("delete")) {
                const int fd = ::openat(real, "made.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::close(fd);
                landed += resultOf(FileOperations::deleteFile(path, scope)).success ? 1 : 0;
            } else {
                landed +=
                    resultOf(FileOperations::upsertFile(ui, &context, path, QStringLiteral("escaped\n"), scope)).success
                        ? 1
                        : 0;
            }
        }
        stop = true;
        racer.join();
        ::close(real);
        QCOMPARE(snapshotOf(outside), before);
        qInfo("%d of 250 rounds landed inside, none outside", landed);
    }

    void deleteFile()
    {
        const QString path = base() + QStringLiteral("/gone.txt");
        QVERIFY(writeFile(path, "x"));
        const FileOperationResult deleted = resultOf(FileOperations::deleteFile(path, here()));
        QVERIFY(deleted.success);
        QCOMPARE(deleted.message, QStringLiteral("File deleted successfully"));
        QCOMPARE(deleted.filePath, path);
        QVERIFY(!deleted.error);
        QVERIFY(!QFileInfo::exists(path));

        const QString folder = base() + QStringLiteral("/a-folder");
        QVERIFY(QDir().mkpath(folder));
        const FileOperationResult refused = resultOf(FileOperations::deleteFile(folder, here()));
        QVERIFY(!refused.success);
        QCOMPARE(refused.error, QStringLiteral("File does not exist: ") + folder);
        QCOMPARE(refused.os.code, EISDIR);
        QCOMPARE(refused.filePath, folder);
        QVERIFY(QFileInfo(folder).isDir());
    }

    // A permission failure is told by errno alone: the system's words follow the user's locale, and
    // English words in a message decide nothing.
    void permissionIsToldByErrno_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("permission");
        QTest::newRow("EACCES in German") << EACCES << QStringLiteral("Keine Berechtigung") << true;
        QTest::newRow("EPERM in Chinese") << EPERM << QStringLiteral("\u4E0D\u5141\u8BB8\u7684\u64CD\u4F5C") << true;
        QTest::newRow("EROFS without words") << EROFS << QString() << true;
        QTest::newRow("disk full, English words") << ENOSPC << QStringLiteral("Permission denied") << false;
        QTest::newRow("no errno, English words") << 0 << QStringLiteral("Access is denied. errno = 13") << false;
        QTest::newRow("missing file") << ENOENT << QString::fromLocal8Bit(std::strerror(ENOENT)) << false;
    }
    void permissionIsToldByErrno()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(bool, permission);
        QCOMPARE((OsError{code, QFileDevice::OpenError, text}.isPermissionError()), permission);
    }

    void insertInstruction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("instruction") << QStringLiteral("  is a file. Keep it whole. The label is\n") << true;
        QTest::newRow("opening only") << QStringLiteral("is a file") << false;
        QTest::newRow("code") << QStringLiteral("int main() {}\n") << false;
        const QString middle = QString(20000, QChar(0x4E2D));
        QTest::newRow("long instruction") << QStringLiteral("\n is a file. ") + middle + QStringLiteral("The label is \n")
                                          << true;
        QTest::newRow("long, blanks at its ends")
            << QString(9000, QLatin1Char(' ')) + QStringLiteral("is a file.") + middle + QStringLiteral("The label is") +
                   QString(9000, QLatin1Char('\n'))
            << true;
        QTest::newRow("long code") << QStringLiteral("is a file") + middle + QStringLiteral("The label") << false;
    }
    void insertInstruction()
    {
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(FileOperations::looksLikeInsertInstruction(text), matches);
        // As the history holds it once read back: its ends only are decoded.
        QCOMPARE(FileOperations::looksLikeInsertInstruction(StoredText::fromUtf8(text.toUtf8())), matches);
    }
};

QTEST_GUILESS_MAIN(TestFileOperations)
#include "tst_fileoperations.moc"
