/*
 * Tests for ProjectTreeModel, run against real files and folders in temporary directories. Each
 * case builds a model, gives it project folders with setProjectFolders and sometimes a Workspace
 * from workspaceFor, then waits on folderListed, because a folder is only listed once it is
 * expanded and the listing arrives later. The cases check sort order, an empty result for a
 * missing folder, re-listings that merge into existing rows and keep expanded ones, many change
 * requests coalescing into one listing, how hidden characters in names are shown, revealing a
 * deeply nested file, and the rule that decides whether a path is monitored.
 */
#include "TestSupport.h"
#include "workspace/ProjectTreeModel.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Writes a one-character file. QVERIFY inside a void helper only returns from the helper, so a
// failed write is recorded but the calling test keeps running.
void touch(const QString &path)
{
    QVERIFY(TestSupport::writeFile(path, "x"));
}

// Reads the column-0 display text of each row under parent, in row order, so comparing the result
// checks both which names appear and their order.
QStringList childNames(const QAbstractItemModel &model, const QModelIndex &parent)
{
    QStringList names;
    for (int r = 0; r < model.rowCount(parent); ++r)
        names.append(model.index(r, 0, parent).data().toString());
    return names;
}

// The imported and monitored folder lists start out equal. The workspace is shared through a
// pointer, so monitoredRule can edit its lists after handing it to the model and see the model's
// answers follow.
WorkspacePtr workspaceFor(const QStringList &projects)
{
    auto w = std::make_shared<Workspace>();
    w->importedProjectFolderPaths = projects;
    w->monitoredFolderPaths = projects;
    return w;
}

} // namespace

class TestProjectTree : public QObject
{
    Q_OBJECT
private:
    // Expands a folder row and waits for its listing.
    static bool expandAndWait(ProjectTreeModel &model, const QString &folder)
    {
        // The spy exists before the expand call, so a listing that finishes quickly is still
        // counted. wait returns false if no folderListed arrives within 5 seconds.
        QSignalSpy listed(&model, &ProjectTreeModel::folderListed);
        model.setFolderExpanded(model.indexForPath(folder), true);
        return listed.wait(5000);
    }

private slots:
    // The folders "A" and "b" must come before the files, even though the file "B.md" has a name
    // close to the folder "b".
    void listsFoldersFirstThenNamesIgnoringCase()
    {
        QTemporaryDir dir;
        const QString p = dir.path();
        QDir(p).mkdir(QStringLiteral("b"));
        QDir(p).mkdir(QStringLiteral("A"));
        touch(p + QStringLiteral("/c.txt"));
        touch(p + QStringLiteral("/B.md"));
        ProjectTreeModel model;
        model.setWorkspace(workspaceFor({p}));
        model.setProjectFolders({p});
        QCOMPARE(model.rowCount(model.indexForPath(p)), 0); // lazy: nothing until expanded
        QVERIFY(expandAndWait(model, p));
        QCOMPARE(
            childNames(model, model.indexForPath(p)),
            (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("B.md"), QStringLiteral("c.txt")}));
        // IsFolderRole tells folder rows from file rows without looking at the file system.
        QVERIFY(model.indexForPath(p + QStringLiteral("/A")).data(ProjectTreeModel::IsFolderRole).toBool());
    }

    // No workspace is set here, and the folder never exists. expandAndWait only succeeds if the
    // failed listing still emits folderListed; the folder then has zero rows.
    void missingFolderListsNothing()
    {
        QTemporaryDir dir;
        const QString gone = dir.path() + QStringLiteral("/gone");
        ProjectTreeModel model;
        model.setProjectFolders({gone});
        QVERIFY(expandAndWait(model, gone));
        QCOMPARE(model.rowCount(model.indexForPath(gone)), 0);
    }

    void relistingMergesAndKeepsExpandedRows()
    {
        QTemporaryDir dir;
        const QString p = dir.path();
        QDir(p).mkpath(QStringLiteral("sub/deep"));
        touch(p + QStringLiteral("/b.txt"));
        touch(p + QStringLiteral("/sub/in.txt"));
        ProjectTreeModel model;
        model.setProjectFolders({p});
        QVERIFY(expandAndWait(model, p));
        QVERIFY(expandAndWait(model, p + QStringLiteral("/sub")));
        // The persistent index is taken before the re-listing, so the later checks prove the same
        // "sub" row survived the merge and was not removed and inserted again.
        const QPersistentModelIndex sub = model.indexForPath(p + QStringLiteral("/sub"));

        touch(p + QStringLiteral("/a.txt"));
        QVERIFY(QFile::remove(p + QStringLiteral("/b.txt")));
        QSignalSpy listed(&model, &ProjectTreeModel::folderListed);
        // loadFolderChildren returns true when it accepts the request; the listing itself arrives
        // later through folderListed.
        QVERIFY(model.loadFolderChildren(p));
        QVERIFY(listed.wait(5000));

        // "sub" is a folder, so it stays first; the new a.txt is added and the deleted b.txt is
        // gone.
        QCOMPARE(childNames(model, model.indexForPath(p)),
                 (QStringList{QStringLiteral("sub"), QStringLiteral("a.txt")}));
        QVERIFY(sub.isValid());
        QVERIFY(sub.data(ProjectTreeModel::ExpandedRole).toBool());
        QCOMPARE(childNames(model, sub), (QStringList{QStringLiteral("deep"), QStringLiteral("in.txt")}));
        QVERIFY(!model.hasFileRow(p + QStringLiteral("/b.txt")));
        // expandedPathsByProject is keyed by the project root, and the expanded subfolder is still
        // recorded under it after the merge.
        QVERIFY(model.expandedPathsByProject().value(p).contains(p + QStringLiteral("/sub")));
    }

    void collapsingAndExpandingDoesNotListAgain()
    {
        QTemporaryDir dir;
        const QString p = dir.path();
        ProjectTreeModel model;
        model.setProjectFolders({p});
        QVERIFY(expandAndWait(model, p));
        touch(p + QStringLiteral("/late.txt"));
        QSignalSpy listed(&model, &ProjectTreeModel::folderListed);
        model.setFolderExpanded(model.indexForPath(p), false);
        model.setFolderExpanded(model.indexForPath(p), true);
        // The 200 ms wait must time out with no listing, and late.txt must stay absent: expanding
        // again shows the cached children without reading the disk.
        QVERIFY(!listed.wait(200));
        QVERIFY(!model.hasFileRow(p + QStringLiteral("/late.txt")));
    }

    void aBurstOfChangesListsTheFolderOnce()
    {
        QTemporaryDir dir;
        const QString p = dir.path();
        touch(p + QStringLiteral("/first.txt"));
        ProjectTreeModel model;
        model.setProjectFolders({p});
        QVERIFY(expandAndWait(model, p));
        QSignalSpy listed(&model, &ProjectTreeModel::folderListed);
        // What the drive watcher does for each file a page writes into the folder.
        const int files = 1200;
        for (int i = 0; i < files; ++i) {
            // Four-digit zero padding gives the names new0000 to new1199, so the check below for
            // new1199.txt names the last file written.
            touch(p + QStringLiteral("/new%1.txt").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(model.loadFolderChildren(p));
        }
        // QTRY_VERIFY polls while the event loop runs, until no listing for the folder is pending
        // any more.
        QTRY_VERIFY(!model.isListingPending(p));
        QCOMPARE(listed.count(), 1);
        // The 1200 new files plus first.txt give 1201 rows, all from one listing.
        QCOMPARE(model.rowCount(model.indexForPath(p)), files + 1);
        QVERIFY(model.hasFileRow(p + QStringLiteral("/new1199.txt")));

        // Removing them all comes back as one listing too, the rows going in slices.
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        for (int i = 0; i < files; ++i) {
            QVERIFY(QFile::remove(p + QStringLiteral("/new%1.txt").arg(i, 4, 10, QLatin1Char('0'))));
            model.loadFolderChildren(p);
        }
        QTRY_VERIFY(!model.isListingPending(p));
        QCOMPARE(listed.count(), 2);
        // More than one rowsRemoved signal means the rows went out in several batches, not as one
        // range, even though they came from a single listing.
        QVERIFY(removed.count() > 1);
        QCOMPARE(childNames(model, model.indexForPath(p)), QStringList{QStringLiteral("first.txt")});
    }

    void namesShowTheirHiddenCharacters()
    {
        QTemporaryDir dir;
        const QString p = dir.path();
        const QString name = QStringLiteral("mixed \u202Eevil\u202C name.txt");
        touch(p + QLatin1Char('/') + name);
        ProjectTreeModel model;
        model.setProjectFolders({p});
        QVERIFY(expandAndWait(model, p));
        const QModelIndex row = model.indexForPath(p + QLatin1Char('/') + name);
        // Shown as written, not as "mixed live name.txt"; the path itself is kept as it is.
        QCOMPARE(row.data().toString(), QStringLiteral("mixed \\u202eevil\\u202c name.txt"));
        // PathRole still holds the raw name, so file operations use the real path.
        QCOMPARE(row.data(ProjectTreeModel::PathRole).toString(), p + QLatin1Char('/') + name);
        // The tooltip must not carry the raw right-to-left override character either.
        QVERIFY(!row.data(Qt::ToolTipRole).toString().contains(QChar(0x202E)));
    }

    void revealExpandsThreeLevelsAndMarksTheFile()
    {
        QTemporaryDir dir;
        const QString p = dir.path() + QStringLiteral("/proj");
        const QString p2 = dir.path() + QStringLiteral("/proj2");
        QDir().mkpath(p + QStringLiteral("/l1/l2/l3"));
        QDir().mkpath(p2);
        const QString file = p + QStringLiteral("/l1/l2/l3/f.txt");
        const QString other = p + QStringLiteral("/l1/g.txt");
        touch(file);
        touch(other);
        touch(p2 + QStringLiteral("/x.txt"));
        ProjectTreeModel model;
        model.setProjectFolders({p, p2});

        // A file of the project next door expands nothing here.
        model.revealFileInTree(p2 + QStringLiteral("/x.txt"));
        QVERIFY(!model.indexForPath(p).data(ProjectTreeModel::ExpandedRole).toBool());

        QSignalSpy revealed(&model, &ProjectTreeModel::fileRevealed);
        model.revealFileInTree(file);
        QVERIFY(revealed.wait(5000));
        // fileRevealed carries the model index of the revealed file row.
        QCOMPARE(revealed.first().first().toModelIndex(), model.indexForPath(file));
        // The project root and all three levels below it are expected to be expanded and recorded
        // in expandedPathsByProject.
        const QStringList folders{p, p + QStringLiteral("/l1"), p + QStringLiteral("/l1/l2"),
                                  p + QStringLiteral("/l1/l2/l3")};
        for (const QString &folder : folders) {
            QVERIFY2(model.indexForPath(folder).data(ProjectTreeModel::ExpandedRole).toBool(), qPrintable(folder));
            QVERIFY(model.expandedPathsByProject().value(p).contains(folder));
        }
        QVERIFY(model.indexForPath(file).data(ProjectTreeModel::HighlightRole).toBool());

        // A second reveal moves the mark.
        model.revealFileInTree(other);
        // There is no wait here, since l1 was already listed by the first reveal; the mark is
        // expected to move at once.
        QVERIFY(!model.indexForPath(file).data(ProjectTreeModel::HighlightRole).toBool());
        QVERIFY(model.indexForPath(other).data(ProjectTreeModel::HighlightRole).toBool());
    }

    void monitoredRule_data()
    {
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("monitored");
        // The workspace holds /p as its project and monitored folder, and /q/f.txt as its only
        // monitored file.
        QTest::newRow("project itself") << false << QStringLiteral("/p") << true;
        QTest::newRow("file under project") << true << QStringLiteral("/p/a.txt") << true;
        // /p2/a.txt starts with the string "/p" but does not lie under /p, so a plain prefix match
        // would be wrong.
        QTest::newRow("neighbour sharing a prefix") << true << QStringLiteral("/p2/a.txt") << false;
        QTest::newRow("monitored file") << true << QStringLiteral("/q/f.txt") << true;
        // A monitored file path only matches file rows, so a folder at the same path is not
        // monitored.
        QTest::newRow("folder named like a monitored file") << false << QStringLiteral("/q/f.txt") << false;
    }
    void monitoredRule()
    {
        QFETCH(bool, isFile);
        QFETCH(QString, path);
        QFETCH(bool, monitored);
        ProjectTreeModel model;
        auto w = workspaceFor({QStringLiteral("/p")});
        w->monitoredFilePaths = {QStringLiteral("/q/f.txt")};
        model.setWorkspace(w);
        QCOMPARE(model.isEntryMonitored(isFile, path), monitored);
        // The answer follows the workspace's lists as they change.
        w->monitoredFolderPaths.append(QStringLiteral("/"));
        w->monitoredFilePaths.clear();
        QCOMPARE(model.isEntryMonitored(isFile, path), true);
        // With no monitored folders and no monitored files left, no row is monitored, including /p
        // itself.
        w->monitoredFolderPaths.clear();
        QCOMPARE(model.isEntryMonitored(isFile, path), false);
    }

    void monitorFolderReplacesWhatLiesUnderIt()
    {
        TestSupport::clearDataFolder();
        ProjectTreeModel model;
        auto w = workspaceFor({});
        w->monitoredFolderPaths = {QStringLiteral("/p/sub"), QStringLiteral("/p2")};
        w->monitoredFilePaths = {QStringLiteral("/p/f.txt"), QStringLiteral("/q/g.txt")};
        model.setWorkspace(w);
        model.monitorFolder(QStringLiteral("/p"));
        // /p/sub and /p/f.txt lie under /p and are dropped. /p2, which only shares a prefix, and
        // /q/g.txt stay. /p is appended at the end.
        QCOMPARE(w->monitoredFolderPaths, (QStringList{QStringLiteral("/p2"), QStringLiteral("/p")}));
        QCOMPARE(w->monitoredFilePaths, QStringList{QStringLiteral("/q/g.txt")});
    }
};

// QTEST_GUILESS_MAIN runs the cases under a QCoreApplication, so no widgets are needed.
QTEST_GUILESS_MAIN(TestProjectTree)
#include "tst_projecttree.moc"
