#include "TestSupport.h"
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
    QString at(const QString &relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private slots:
    // A start after a crash: leftovers of each kind go from the data folder, the workspaces'
    // project folders (at any depth) and the allowed paths; files of similar names, folders,
    // links, places nobody writes to and what only a link reaches all stay.
    void startRemovesOnlyOurLeftovers()
    {
        const QString project = at(QStringLiteral("project"));
        const QString allowedFolder = at(QStringLiteral("allowed"));
        const QString allowedFile = at(QStringLiteral("single/file.txt"));
        const QString elsewhere = at(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(dataFolder()));
        Workspace workspace;
        workspace.importedProjectFolderPaths = {project};
        QVERIFY(JsonFile::write(dataPath(QStringLiteral("workspaces.json")),
                                OrderedJson{{"workspaces", OrderedJson::array({workspace.toJson()})}})
                    .ok);
        InsertSettings settings;
        settings.allowedPaths.append({1, QStringLiteral("set"), {allowedFolder}, {allowedFile}, {}});
        QVERIFY(JsonFile::write(dataPath(QStringLiteral("insert_setting.json")), settings.toJson()).ok);

        const QStringList gone = {
            dataPath(QStringLiteral(".tavrelune-0a1b2c3d4e5f.tmp")),
            dataPath(QStringLiteral(".action_history.json.tavrelune-1x9zq7")),
            project + QStringLiteral("/.main.cpp.tavrelune-k3j2a"),
            project + QStringLiteral("/src/deep/.tavrelune-zzzzzzzzzzzz.tmp"),
            allowedFolder + QStringLiteral("/a/.notes.md.tavrelune-0abcdef"),
            at(QStringLiteral("single/.tavrelune-000000000000.tmp")),
        };
        const QStringList kept = {
            dataPath(QStringLiteral("action_history.json")),
            project + QStringLiteral("/main.cpp"),
            project + QStringLiteral("/main.cpp.tavrelune-k3j2"),
            project + QStringLiteral("/.tavrelune-0123456789AB.tmp"),
            project + QStringLiteral("/.tavrelune-0123456789ab.tmp.bak"),
            project + QStringLiteral("/.tavrelune-0123456789a.tmp"),
            project + QStringLiteral("/.main.cpp.tavrelune-restore-1"),
            project + QStringLiteral("/.main.cpp.tavrelune-12345678"),
            project + QStringLiteral("/.env.tavrelune-prod"),
            at(QStringLiteral("single/below/.tavrelune-000000000000.tmp")),
            elsewhere + QStringLiteral("/.tavrelune-111111111111.tmp"),
        };
        for (const QString &path : gone + kept)
            QVERIFY(writeFile(path, "x"));
        QVERIFY(QDir().mkpath(project + QStringLiteral("/.tavrelune-222222222222.tmp")));
        QVERIFY(QFile::link(elsewhere, project + QStringLiteral("/linked")));
        QVERIFY(QFile::link(elsewhere + QStringLiteral("/.tavrelune-111111111111.tmp"),
                            project + QStringLiteral("/.tavrelune-333333333333.tmp")));

        const QFuture<QStringList> sweep = LeftoverTempFiles::removeAtStart();
        QVERIFY(QTest::qWaitFor([&] { return sweep.isFinished(); }, 10000));
        QStringList removed = sweep.result();
        QStringList expected = gone;
        removed.sort();
        expected.sort();
        QCOMPARE(removed, expected);
        for (const QString &path : gone)
            QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept)
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
        QVERIFY(QFileInfo(project + QStringLiteral("/.tavrelune-222222222222.tmp")).isDir());
        QVERIFY(QFileInfo(project + QStringLiteral("/.tavrelune-333333333333.tmp")).isSymLink());
    }

    // A sweep that meets the temporary file of a write under way leaves it, and the write lands.
    void aWriteUnderWayKeepsItsFile()
    {
        const QString folder = at(QStringLiteral("busy"));
        QVERIFY(QDir().mkpath(folder));
        QStringList swept;
        const FileWriteResult result = AtomicFileWriter::writeProduced(
            folder + QStringLiteral("/file.txt"), [&](const AtomicFileWriter::Sink &sink, QString *) {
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
