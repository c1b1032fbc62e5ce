/*
 * Checks the start-up sweep that removes temporary files left by interrupted atomic writes. The
 * first test seeds a data folder, a workspace list and insert settings so the sweep knows where
 * writes happen. It plants files that should go beside many that only look alike, then compares
 * the sweep's result list with what was planted. The second captures the data folder's listing in
 * the middle of a history save, to show that the save's temporary file is one the sweep recognises
 * by name. The third runs a sweep from inside a write, to show that a write under way keeps its
 * temporary file.
 */
#include "ApplyTestSupport.h"
#include "TestSupport.h"
#include "apply/ActionHistory.h"
#include "apply/InsertSettings.h"
#include "apply/LeftoverTempFiles.h"
#include "common/AtomicFileWriter.h"
#include "common/JsonFile.h"
#include "workspace/Workspace.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestSupport;

class TestLeftoverTempFiles : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Absolute path under the temporary folder for a relative one, e.g. "project" gives
    // "<temporary folder>/project".
    QString at(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private slots:
    // A start after a crash: the writer's leftovers go from the data folder, the workspaces'
    // project folders (at any depth) and the allowed paths; the user's files that merely look
    // alike, folders, links, files newer than this run, places nobody writes to and what only a
    // link reaches all stay.
    void startRemovesOnlyOurLeftovers()
    {
        const QString project = at(QStringLiteral("project"));
        const QString allowedFolder = at(QStringLiteral("allowed"));
        const QString allowedFile = at(QStringLiteral("single/file.txt"));
        const QString elsewhere = at(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(dataFolder()));
        Workspace workspace;
        workspace.importedProjectFolderPaths = {project};
        // The workspace list and insert settings are written where a start reads them, since they
        // name the project and allowed folders the sweep visits.
        QVERIFY(JsonFile::write(dataPath(QStringLiteral("workspaces.json")),
                                OrderedJson{{"workspaces", OrderedJson::array({workspace.toJson()})}})
                    .ok);
        InsertSettings settings;
        // One set, id 1, with a whole allowed folder and a single allowed file; for the file, its
        // parent folder is what gets swept.
        settings.allowedPaths.append({1, QStringLiteral("set"), {allowedFolder}, {allowedFile}, {}});
        QVERIFY(JsonFile::write(dataPath(QStringLiteral("insert_setting.json")), settings.toJson()).ok);

        // Removed names are a dot, the writer's prefix, a dash, twelve lowercase letters or digits
        // and ".tmp". They are found in the data folder, anywhere below the project and allowed
        // folders, and directly beside the allowed file.
        const QStringList gone = {
            dataPath(QStringLiteral(".tavrelune-0a1b2c3d4e5f.tmp")),
            project + QStringLiteral("/.tavrelune-k3j2a0000000.tmp"),
            project + QStringLiteral("/src/deep/.tavrelune-zzzzzzzzzzzz.tmp"),
            allowedFolder + QStringLiteral("/a/.tavrelune-0abcdef00000.tmp"),
            at(QStringLiteral("single/.tavrelune-000000000000.tmp")),
        };
        // Kept: names with the prefix in another place or with another ending, no leading dot,
        // three or eleven characters, upper-case letters or a suffix after ".tmp"; a match below
        // the allowed file's folder, which is swept only at its own level; and a match in a folder
        // no setting names.
        const QStringList kept = {
            dataPath(QStringLiteral("action_blocks_history.json")),
            dataPath(QStringLiteral(".action_blocks_history.json.tavrelune-1x9zq7")),
            project + QStringLiteral("/main.cpp"),
            project + QStringLiteral("/.env.tavrelune-local"),
            project + QStringLiteral("/.notes.tavrelune-backup"),
            project + QStringLiteral("/.settings.tavrelune-local"),
            project + QStringLiteral("/.env.tavrelune-prod"),
            project + QStringLiteral("/src/.main.cpp.tavrelune-k3j2a"),
            allowedFolder + QStringLiteral("/.notes.md.tavrelune-0abcdef"),
            project + QStringLiteral("/x.tavrelune-123456789012.tmp"),
            project + QStringLiteral("/.tavrelune-abc.tmp"),
            project + QStringLiteral("/.tavrelune-0123456789AB.tmp"),
            project + QStringLiteral("/.tavrelune-0123456789ab.tmp.bak"),
            project + QStringLiteral("/.tavrelune-0123456789a.tmp"),
            project + QStringLiteral("/.main.cpp.tavrelune-restore-1"),
            at(QStringLiteral("single/below/.tavrelune-000000000000.tmp")),
            elsewhere + QStringLiteral("/.tavrelune-111111111111.tmp"),
        };
        for (const QString &path : gone + kept)
            QVERIFY(writeFile(path, "x"));
        // The same name pattern is put on a folder and on a link: the sweep removes only regular
        // files, and the link into elsewhere must not lead it there.
        QVERIFY(QDir().mkpath(project + QStringLiteral("/.tavrelune-222222222222.tmp")));
        QVERIFY(QFile::link(elsewhere, project + QStringLiteral("/linked")));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/.tavrelune-111111111111.tmp"),
                            project + QStringLiteral("/.tavrelune-333333333333.tmp")));
        // Modified after this run began: another program's write under way, never an old leftover.
        const QString newer = project + QStringLiteral("/.tavrelune-444444444444.tmp");
        QVERIFY(writeFile(newer, "x"));
        QFile newerFile(newer);
        QVERIFY(newerFile.open(QIODevice::ReadOnly));
        // A time an hour ahead makes the file newer than the start of this run, so it counts as
        // another program's write in progress.
        QVERIFY(newerFile.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
        newerFile.close();

        const QFuture<QStringList> sweep = LeftoverTempFiles::removeAtStart();
        // The sweep runs in the background; its future is given up to ten seconds to finish.
        QVERIFY(QTest::qWaitFor([&] { return sweep.isFinished(); }, 10000));
        QStringList removed = sweep.result();
        QStringList expected = gone;
        removed.sort();
        expected.sort();
        // Both lists are sorted first so the comparison ignores the order in which the sweep found
        // files.
        QCOMPARE(removed, expected);
        for (const QString &path : gone)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept + QStringList{newer})
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QVERIFY(QFileInfo(project + QStringLiteral("/.tavrelune-222222222222.tmp")).isDir());
        QVERIFY(QFileInfo(project + QStringLiteral("/.tavrelune-333333333333.tmp")).isSymLink());
    }

    // The history is saved through the same writer: the temporary file a save cut short would
    // leave is the writer's own, and the sweep knows it by that name alone.
    void theHistorysTemporaryFileIsTheWritersOwn()
    {
        QVERIFY(QDir().mkpath(dataFolder()));
        ActionHistory::resetForTesting();
        QStringList during;
        // The writer hook lists the data folder from inside the producer, while the temporary file
        // exists and before the bytes reach it.
        ActionHistory::setWriterForTesting([&during](const QString &path, const QByteArray &bytes, QString *error) {
            return JsonFile::writeProduced(path,
                                           [&](const AtomicFileWriter::Sink &sink, QString *) {
                                               during = QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden);
                                               return sink({bytes});
                                           })
                .succeeded(error);
        });
        const QStringList before = QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(settle(ActionHistory::saveActionHistory()));
        // The default writer is restored so later code saving the history is not left with this
        // hook.
        ActionHistory::setWriterForTesting({});
        QStringList added;
        for (const QString &name : during) {
            if (!before.contains(name))
                added.append(name);
        }
        // Exactly one file appeared during the save, the temporary one, and its bare name must
        // pass the same test the sweep uses.
        QCOMPARE(added.size(), 1);
        QVERIFY2(LeftoverTempFiles::isLeftoverName(added[0]), qPrintable(added[0]));
    }

    // A sweep that meets the temporary file of a write under way leaves it, and the write lands.
    void aWriteUnderWayKeepsItsFile()
    {
        const QString folder = at(QStringLiteral("busy"));
        QVERIFY(QDir().mkpath(folder));
        QStringList swept;
        const FileWriteResult result = AtomicFileWriter::writeProduced(
            folder + QStringLiteral("/file.txt"), [&](const AtomicFileWriter::Sink &sink, QString *) {
                // The sweep runs while the temporary file for file.txt exists; it must find
                // nothing to remove, and the write must still land with its content.
                swept = LeftoverTempFiles::removeIn({{folder, true}});
                return sink({"written"});
            });
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(swept, QStringList());
        QCOMPARE(readFile(folder + QStringLiteral("/file.txt")), QByteArray("written"));
    }
};

QTEST_GUILESS_MAIN(TestLeftoverTempFiles)
#include "tst_leftovertempfiles.moc"
