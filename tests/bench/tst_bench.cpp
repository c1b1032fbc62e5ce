/*
 * Runs the benchmark executable as a child process with argument lists and checks the JSON object
 * it prints as its last line of standard output. `initTestCase` generates a 30-file tree and a
 * 400-line diff pair in a temporary folder. The data-driven `commands` rows, the `refusals` rows
 * and `refusals` itself all reuse those files, so they rely on `initTestCase` running first.
 * `backupThenRestore` works on its own small project folder, and `refusals` counts the tree's
 * entries before and after each run to show that a failing command wrote nothing there.
 */
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

namespace {
struct Run
{
    // Stays -1 when the process times out or does not exit normally, so such a run can never pass
    // a check for exit code 0 or 1.
    int exitCode = -1;
    // Stays an empty object when that line is not a JSON object, so every key lookup on it then
    // yields an undefined value.
    QJsonObject json; // the last line of the output
    QString output;
};

// Waits up to 120 seconds for the command; on timeout it returns the default `Run` with empty
// output and JSON.
Run bench(const QStringList &args)
{
    QProcess process;
    process.start(QStringLiteral(BENCH_EXE), args);
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    const QByteArray out = process.readAllStandardOutput();
    // Standard error is appended only to the text shown in failure messages; the JSON is parsed
    // from standard output alone.
    run.output = QString::fromUtf8(out + process.readAllStandardError());
    // Trimming drops the final newline, so the last element of the split is the last printed line
    // rather than an empty string.
    const QList<QByteArray> lines = out.trimmed().split('\n');
    run.json = QJsonDocument::fromJson(lines.last()).object();
    return run;
}
} // namespace

class TestBench : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Paths inside the temporary folder, filled by `initTestCase`: the generated tree and the two
    // files of the diff pair.
    QString m_tree, m_old, m_new;

    // Resolves a name inside the temporary folder, which `QTemporaryDir` removes when the test
    // object is destroyed.
    QString at(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        m_tree = at(QStringLiteral("tree"));
        m_old = at(QStringLiteral("old.txt"));
        m_new = at(QStringLiteral("new.txt"));
        const Run tree = bench({QStringLiteral("generate"), QStringLiteral("tree"), m_tree, QStringLiteral("--files"),
                                QStringLiteral("30"), QStringLiteral("--size-mb"), QStringLiteral("0.1")});
        QVERIFY2(tree.exitCode == 0, qPrintable(tree.output));
        // The command reports how many files it wrote, which must match the 30 requested.
        QCOMPARE(tree.json.value(QStringLiteral("files")).toInt(), 30);
        const Run pair =
            bench({QStringLiteral("generate"), QStringLiteral("diff-pair"), m_old, m_new, QStringLiteral("--lines"),
                   QStringLiteral("400"), QStringLiteral("--change"), QStringLiteral("5%")});
        QVERIFY2(pair.exitCode == 0, qPrintable(pair.output));
        // 5% of 400 lines is 20 changed lines, as the command reports.
        QCOMPARE(pair.json.value(QStringLiteral("changed_lines")).toInt(), 20);
    }

    // Each command once on the tiny data: it succeeds, ends with its JSON line and measured what it
    // was given.
    void commands_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        // The same paths `initTestCase` filled; the data function builds them again from the
        // folder.
        const QString tree = m_dir.filePath(QStringLiteral("tree"));
        const QString oldFile = m_dir.filePath(QStringLiteral("old.txt"));
        const QString newFile = m_dir.filePath(QStringLiteral("new.txt"));
        QTest::newRow("folder-contents") << QStringList{QStringLiteral("folder-contents"), tree}
                                         << QStringLiteral("files") << QVariant(30);
        QTest::newRow("folder-structure")
            << QStringList{QStringLiteral("folder-structure"), tree} << QStringLiteral("files") << QVariant(30);
        QTest::newRow("diff as the program runs it")
            << QStringList{QStringLiteral("diff"), oldFile, newFile} << QStringLiteral("old_lines") << QVariant(400);
        QTest::newRow("diff without deadline") << QStringList{QStringLiteral("diff"), oldFile, newFile,
                                                              QStringLiteral("--deadline"), QStringLiteral("none")}
                                               << QStringLiteral("old_lines") << QVariant(400);
        QTest::newRow("backup-restore") << QStringList{QStringLiteral("backup-restore"), tree}
                                        << QStringLiteral("restored_equals_source") << QVariant(true);
        QTest::newRow("history") << QStringList{QStringLiteral("history"), QStringLiteral("3"),
                                                QStringLiteral("--file-kb"), QStringLiteral("1")}
                                 << QStringLiteral("loaded_entries") << QVariant(3);
        QTest::newRow("ui-probe backup") << QStringList{QStringLiteral("ui-probe"), QStringLiteral("backup"), tree}
                                         << QStringLiteral("input_files") << QVariant(30);
        QTest::newRow("ui-probe send") << QStringList{QStringLiteral("ui-probe"), QStringLiteral("send"), tree}
                                       << QStringLiteral("chip_count") << QVariant(30);
        QTest::newRow("ui-probe apply") << QStringList{QStringLiteral("ui-probe"),  QStringLiteral("apply"),
                                                       QStringLiteral("--files"),   QStringLiteral("3"),
                                                       QStringLiteral("--history"), QStringLiteral("2")}
                                        << QStringLiteral("files_written") << QVariant(3);
        QTest::newRow("ui-probe replies") << QStringList{QStringLiteral("ui-probe"), QStringLiteral("replies"),
                                                         QStringLiteral("--mb"), QStringLiteral("1")}
                                          << QStringLiteral("header_lines_outcome")
                                          << QVariant(QStringLiteral("The web service's reply is too large"));
    }
    void commands()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        const Run run = bench(args);
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        // Each command's JSON names the command under "bench", which must equal the first
        // argument.
        QCOMPARE(run.json.value(QStringLiteral("bench")).toString(), args[0]);
        QCOMPARE(run.json.value(QStringLiteral("ok")).toBool(), true);
        // The key and value differ per row: each checks one count or outcome taken from the input
        // the row gave.
        QCOMPARE(run.json.value(key).toVariant(), expected);
    }

    // "restore" puts back what "backup" saw, over later changes to the folder.
    void backupThenRestore()
    {
        // A separate project folder keeps this test's changes away from the generated tree used by
        // the other tests.
        const QString project = at(QStringLiteral("project"));
        QVERIFY(writeFile(project + QStringLiteral("/a.txt"), "alpha\n"));
        QVERIFY(writeFile(project + QStringLiteral("/sub/b.txt"), "beta\n"));
        const QString zipDir = at(QStringLiteral("zips"));
        const Run backup = bench({QStringLiteral("backup"), project, QStringLiteral("--out"), zipDir});
        QVERIFY2(backup.exitCode == 0, qPrintable(backup.output));
        // Two entries, one for each file written above, including the one in a subfolder.
        QCOMPARE(backup.json.value(QStringLiteral("entries")).toInt(), 2);

        // After the backup, one file is changed, one deleted and one added, so restore has all
        // three kinds of change to undo.
        QVERIFY(writeFile(project + QStringLiteral("/a.txt"), "changed\n"));
        QVERIFY(QFile::remove(project + QStringLiteral("/sub/b.txt")));
        QVERIFY(writeFile(project + QStringLiteral("/new.txt"), "later\n"));
        // Only the zip folder is passed, so restore must find the project folder from what the
        // backup stored.
        const Run restore = bench({QStringLiteral("restore"), zipDir});
        QVERIFY2(restore.exitCode == 0, qPrintable(restore.output));
        QCOMPARE(readFile(project + QStringLiteral("/a.txt")), QByteArray("alpha\n"));
        QCOMPARE(readFile(project + QStringLiteral("/sub/b.txt")), QByteArray("beta\n"));
        // A file added after the backup is removed by restore, not left beside the restored ones.
        QVERIFY(!QFileInfo::exists(project + QStringLiteral("/new.txt")));
    }

    // Wrong use fails with a reason in the JSON line, and never writes into a tree that exists.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        const QString tree = m_dir.filePath(QStringLiteral("tree"));
        const QString oldFile = m_dir.filePath(QStringLiteral("old.txt"));
        // The tree folder already holds the 30 generated files, so generating into it must be
        // refused.
        QTest::newRow("tree into a non-empty folder") << QStringList{
            QStringLiteral("generate"), QStringLiteral("tree"), tree, QStringLiteral("--files"), QStringLiteral("1")};
        QTest::newRow("diff of one file") << QStringList{QStringLiteral("diff"), oldFile};
        QTest::newRow("zero deadline") << QStringList{QStringLiteral("diff"), oldFile, oldFile,
                                                      QStringLiteral("--deadline"), QStringLiteral("0")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("folder-contents"), tree,
                                                       QStringLiteral("--fast")};
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        // Counts only the top level of the generated tree; `refusals` compares it after the run to
        // show that nothing was added or removed there.
        const qint64 before = QDir(m_tree).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
        const Run run = bench(args);
        // Exactly 1, so a crash or timeout (-1) counts as a failure rather than a refusal.
        QCOMPARE(run.exitCode, 1);
        // The default true makes a missing "ok" key fail the check, just as true would.
        QCOMPARE(run.json.value(QStringLiteral("ok")).toBool(true), false);
        QVERIFY(!run.json.value(QStringLiteral("error")).toString().isEmpty());
        QCOMPARE(QDir(m_tree).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), before);
    }
};

// Runs without a GUI application object, since the tests only start processes and read files.
QTEST_GUILESS_MAIN(TestBench)
#include "tst_bench.moc"
