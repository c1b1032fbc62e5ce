/*
 * Tests how answered code blocks from a chat tab are written to disk, recorded in the action
 * history, and later redone or undone from history cards. A fake UI stands in for the user: it
 * records dialogs, snack bars, questions and Difference Checker calls, and it answers them. Before
 * each test, init() makes a fresh random project folder under one temporary directory, resets the
 * process-wide data folder, history, insert settings and permissions, and allows the tab to write
 * only into the project's src folder. Hooks in FileOperations and ActionHistory, and the HookedUi
 * and HeldQuestionUi fakes, let a test act at chosen moments of a write or a question. Several
 * tests start this same executable again with --apply-child, kill it partway through an action,
 * and check that after a restart the history and the disk agree; main() sends that flag to
 * applyInChild() before QtTest runs.
 */
#include "ApplyTestSupport.h"
#include "FakeApplyUi.h"
#include "TestSupport.h"
#include "account/SignInStatus.h"
#include "apply/ActionHistory.h"
#include "apply/AnswerApplier.h"
#include "apply/FileOperations.h"
#include "apply/HistoryActions.h"
#include "apply/InsertPermission.h"
#include "apply/InsertSettingsStore.h"
#include "common/DataFolder.h"
#include "common/PathGuard.h"
#include "shell/UserPreferences.h"
#include "workspace/WorkspaceStore.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

using namespace TestSupport;

namespace {

// Tab id shared by every test and by the child process, so the permission registered for it in
// init() and in applyInChild() belongs to the AnswerTab handed to the applier.
const qint64 kTab = 4;
// Id of the one allowed-path set that init() writes. Selecting it while it is already selected
// switches the tab's auto-insert off, as autoInsertOffRecordsButWritesNothing checks through
// selectedPathId.
const qint64 kSetId = 1700000000001;

// The in-memory history. The applier and the history actions change its entries and their
// CodeBlockInfo objects in place, so tests keep a CodeBlockInfoPtr from it and watch its
// buttonOption change.
const QList<ActionBlock> &history()
{
    return ActionHistory::actionBlocksHistory();
}

// Parses the history file on disk so tests can compare what was saved with memory. They index the
// result as an array of entries, each with a code_block_infos array.
OrderedJson storedHistory()
{
    return JsonFile::parse(readFile(ActionHistory::actionHistoryFile()));
}

// Tells when a write has landed, so a test can act between two writes.
class HookedUi : public FakeApplyUi
{
public:
    // Run after each landed write. plantedLinksNeverEscape sets it to plant a link between two
    // writes of one batch; when it is empty, only the base fake's handling runs.
    std::function<void()> onLanded;
    void markSummaryPanelUpdated() override
    {
        // The base fake's own handling runs before the hook, so its bookkeeping stays the same as
        // in the plain fake.
        FakeApplyUi::markSummaryPanelUpdated();
        if (onLanded)
            onLanded();
    }
};

// Holds each question until the test answers it, as a dialog waits for the user.
class HeldQuestionUi : public FakeApplyUi
{
public:
    // Promise of the question asked last. Each new question replaces it, so answer() settles only
    // the most recent one.
    std::shared_ptr<QPromise<bool>> held;
    // Records the message in questions, then returns a future that is still running. The caller
    // waits until the test calls answer(), which lets a test act, for example click a second time,
    // while the question is open.
    QFuture<bool> confirmChangedFile(const QString &, const QString &message, const QString &) override
    {
        questions.append(message);
        held = std::make_shared<QPromise<bool>>();
        held->start();
        return held->future();
    }
    // Settles the held future with the user's choice and finishes it. A question must have been
    // asked first, because held is set only in confirmChangedFile.
    void answer(bool yes)
    {
        held->addResult(yes);
        held->finish();
    }
};

// Waits for the future to settle and expects an empty failure reason. As with any QtTest check
// inside a helper, a failed check returns only from this helper, and QtTest records it against the
// running test.
template <typename T> void finish(const QFuture<T> &future)
{
    QVERIFY(settle(future));
    QCOMPARE(failureOf(future), QString());
}

} // namespace

// Each private slot is one QtTest case, and init() and cleanup() run around each of them. The
// public statics at the end are shared with the child-process code in the anonymous namespace
// below the class.
class TestAnswerApplier : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Project folder of the current test: a subfolder of m_dir named with a random number. Files
    // left by earlier tests in the same temporary directory therefore never appear under it.
    QString m_p;
    // Stands for the tab's page object. Its address is handed to the applier and the history
    // actions as the page or card that triggered them.
    QObject m_page; // the tab's page: alive throughout
    // Insert permission of tab kTab. init() rebuilds it with kSetId selected; tests reselect it to
    // switch auto-insert off or to the answer-provided paths.
    TabInsertPermission m_permission;

    // Absolute path below the project folder, for example at("src/new.txt") gives m_p +
    // "/src/new.txt".
    QString at(const QString &relative) const { return m_p + QLatin1Char('/') + relative; }
    // The answering tab. Its prompt and URL are what automatic history entries record. The
    // const_cast is needed because tab() is const while AnswerTab holds a non-const page pointer.
    AnswerTab tab() const
    {
        return AnswerTab{kTab, QStringLiteral("https://chat.example/c/9"), QStringLiteral("make it so"),
                         const_cast<QObject *>(&m_page)};
    }
    // Wraps blocks in an answered event. The prompt given here differs from the tab's, so the
    // entry.prompt checks show that the tab's kept prompt is the one recorded.
    static AnswerEvent answer(const QList<AnswerCodeBlock> &blocks)
    {
        return AnswerEvent{AnsweringStatus::answered, QStringLiteral("ignored: the tab's kept prompt counts"), blocks};
    }

private slots:
    void init()
    {
        // A random name per test keeps every test's files apart under the one QTemporaryDir, which
        // lives for the whole run.
        m_p = m_dir.path() + QStringLiteral("/p") + QString::number(QRandomGenerator::global()->generate());
        // src is the folder the tab may write into. other.txt, at the project root, is outside it:
        // auto-apply refuses it, while the page's Save writes it without asking because it is
        // inside the project.
        QVERIFY(QDir().mkpath(at(QStringLiteral("src"))));
        QVERIFY(writeFile(at(QStringLiteral("other.txt")), "old other\n"));
        // The data folder, history, insert settings and permissions are process-wide, so they are
        // emptied before each test that earlier tests may have changed.
        clearDataFolder();
        ActionHistory::resetForTesting();
        InsertSettingsStore::resetForTesting();
        InsertPermission::resetForTesting();
        // Sets the sign-in status under which the other tests' writes go through.
        // signedOutChangesNothing replaces it with 0, and cleanup() sets 0 after every test.
        setSignInStatus(201);
        // The test's folder is the active workspace's project: writes there are not asked about.
        auto workspace = std::make_shared<Workspace>();
        // One active workspace whose only project is the test's folder. Writes inside it are not
        // asked about, while folders such as m_p + "-out" or m_dir itself count as outside the
        // projects.
        workspace->userCurrentlyUsingThisOne = true;
        workspace->importedProjectFolderPaths = {m_p};
        WorkspaceStore::userWorkspaces() = {workspace};

        InsertSettings settings;
        // One allowed set, "src only", covering the src folder alone.
        settings.allowedPaths.append(
            AllowedPathSet{kSetId, QStringLiteral("src only"), {at(QStringLiteral("src"))}, {}, {}});
        // The settings go through the settings file and the loader, as at start. The loader's
        // future must already be finished, so no waiting is needed.
        QVERIFY(writeFile(InsertSettingsStore::insertSettingsFile(), JsonFile::dump(settings.toJson())));
        QVERIFY(InsertSettingsStore::loadInsertSettings().isFinished());
        // The permission is rebuilt, registered for kTab and set to kSetId, so by default an
        // answer's blocks are written automatically only inside src.
        m_permission = TabInsertPermission();
        InsertPermission::initInsertPermission(m_permission, kTab);
        InsertPermission::selectInsertPermission(m_permission, kSetId);
    }
    void cleanup() { setSignInStatus(0); }

    void answerWithinAndOutsideTheAllowedFolder()
    {
        FakeApplyUi ui;
        // Two blocks: the first is in src and is written; the second is outside the allowed folder
        // and is only recorded as a pending update.
        const AnswerEvent event =
            answer({{at(QStringLiteral("src/new.txt")), QStringLiteral("fresh\n"), QStringLiteral("u1")},
                    {at(QStringLiteral("other.txt")), QStringLiteral("new other\n"), QStringLiteral("u2")}});
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), event));

        QCOMPARE(history().size(), 1);
        const ActionBlock &entry = history()[0];
        QCOMPARE(entry.prompt, QStringLiteral("make it so"));
        QCOMPARE(entry.url, QStringLiteral("https://chat.example/c/9"));
        QCOMPARE(entry.codeBlockInfos.size(), 2);
        // A file created from nothing with one line gives diff numbers {0, 1}; a one-line file
        // replaced by another line gives {1, 1}, as differenceChecker checks.
        const CodeBlockInfo &created = *entry.codeBlockInfos[0];
        QCOMPARE(created.buttonOption, ButtonOption::created);
        QVERIFY(created.entityPathExist);
        QCOMPARE(created.diffInfo.diffNumber, (QList<int>{0, 1}));
        // Each change in an automatic entry carries the entry's own time.
        QCOMPARE(created.timeGenerated, entry.time);
        // The refused block stays in the entry as a pending update that holds the file's current
        // text, so a card can apply it later.
        const CodeBlockInfo &refused = *entry.codeBlockInfos[1];
        QCOMPARE(refused.buttonOption, ButtonOption::update);
        QCOMPARE(refused.oldContent, QStringLiteral("old other\n"));
        QCOMPARE(refused.url, QStringLiteral("u2"));

        QCOMPARE(readFile(at(QStringLiteral("src/new.txt"))), QByteArray("fresh\n"));
        QCOMPARE(readFile(at(QStringLiteral("other.txt"))), QByteArray("old other\n"));
        // The refusal is told in one Error dialog. The panel is refreshed once, and the file on
        // disk holds one entry for the whole answer.
        QCOMPARE(ui.dialogs.size(), 1);
        QCOMPARE(ui.dialogs[0].title, QStringLiteral("Error"));
        QCOMPARE(ui.refreshes, 1);
        QCOMPARE(storedHistory().size(), size_t(1));
    }

    void autoInsertOffRecordsButWritesNothing()
    {
        FakeApplyUi ui;
        // init() already selected kSetId, so this second selection switches auto-insert off and
        // clears selectedPathId.
        InsertPermission::selectInsertPermission(m_permission, kSetId); // "In Use" again: off
        QVERIFY(!m_permission.selectedPathId);
        const AnswerEvent event = answer({{at(QStringLiteral("src/new.txt")), QStringLiteral("fresh\n"), QString()},
                                          {at(QStringLiteral("other.txt")), QStringLiteral("new other\n"), QString()}});
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), event));
        QCOMPARE(history().size(), 1);
        // Both blocks are still recorded, as a pending create and a pending update. No dialog
        // appears, because with auto-insert off nothing is refused; both blocks simply wait.
        QCOMPARE(history()[0].codeBlockInfos[0]->buttonOption, ButtonOption::create);
        QCOMPARE(history()[0].codeBlockInfos[1]->buttonOption, ButtonOption::update);
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("src/new.txt"))));
        QCOMPARE(readFile(at(QStringLiteral("other.txt"))), QByteArray("old other\n"));
        QVERIFY(ui.dialogs.isEmpty());
    }

    // A folder, or a file whose bytes are not text, can never become a change. Such a lone block
    // leaves no entry, no history file and no refresh.
    void answersThatRecordNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("a folder") << QStringLiteral("src");
        QTest::newRow("a file that is not text") << QStringLiteral("src/image.bin");
    }
    void answersThatRecordNothing()
    {
        QFETCH(QString, target);
        FakeApplyUi ui;
        // Creates the files the rows need: a text file in src and the file of the second row,
        // whose bytes are not text.
        QVERIFY(writeFile(at(QStringLiteral("src/x.txt")), "x"));
        QVERIFY(writeFile(at(QStringLiteral("src/image.bin")), QByteArray("\xff\xfe\x00\x01", 4)));
        finish(
            AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer({{at(target), QStringLiteral("c"), QString()}})));
        QVERIFY(history().isEmpty());
        QVERIFY(!QFileInfo::exists(ActionHistory::actionHistoryFile()));
        QCOMPARE(ui.refreshes, 0);
    }

    // Signed out, every entry point (auto-apply, page Save and page diff) settles without a
    // failure, yet it writes, records and shows nothing. diffCheckerResult is set so that a
    // checker that opened would have a result to apply.
    void signedOutChangesNothing()
    {
        FakeApplyUi ui;
        ui.diffCheckerResult = QStringLiteral("chosen");
        setSignInStatus(0);
        const AnswerCodeBlock block{at(QStringLiteral("src/new.txt")), QStringLiteral("fresh\n"), QString()};
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer({block})));
        finish(AnswerApplier::saveBlockFromPage(ui, tab(), block));
        finish(AnswerApplier::diffBlockFromPage(ui, tab(), block));
        QVERIFY(!QFileInfo::exists(block.filePath));
        QVERIFY(history().isEmpty());
        QVERIFY(ui.diffCheckers.isEmpty() && ui.dialogs.isEmpty() && ui.snackBars.isEmpty());
    }

    void pageSaveButton()
    {
        FakeApplyUi ui;
        // Outside every allowed folder: the user's own click is not asked about.
        const AnswerCodeBlock block{at(QStringLiteral("elsewhere/new.txt")), QStringLiteral("mine\n"),
                                    QStringLiteral("u")};
        // The page's Save records an entry without prompt or url. It writes outside the allowed
        // folder without asking because the path is still inside the project.
        finish(AnswerApplier::saveBlockFromPage(ui, tab(), block));
        QCOMPARE(readFile(block.filePath), QByteArray("mine\n"));
        QCOMPARE(history().size(), 1);
        QCOMPARE(history()[0].prompt, QString());
        QCOMPARE(history()[0].url, QString());
        QCOMPARE(history()[0].codeBlockInfos.size(), 1);
        QCOMPARE(history()[0].codeBlockInfos[0]->buttonOption, ButtonOption::created);
        QVERIFY(history()[0].codeBlockInfos[0]->entityPathExist);

        // A path below a regular file cannot be created. The snack bar ends with the system's
        // ENOTDIR text, and history stays at one entry because a failed write takes its entry out
        // again.
        QVERIFY(writeFile(at(QStringLiteral("file")), "x"));
        const AnswerCodeBlock failing{at(QStringLiteral("file/below.txt")), QStringLiteral("y"), QString()};
        finish(AnswerApplier::saveBlockFromPage(ui, tab(), failing));
        // The snack bar says why, in the system's words.
        QCOMPARE(ui.snackBars.size(), 1);
        QCOMPARE(ui.snackBars[0], QStringLiteral("Failed to save ") + failing.filePath + QStringLiteral(": ") +
                                      QString::fromLocal8Bit(std::strerror(ENOTDIR)));
        QCOMPARE(history().size(), 1);
    }

    void differenceChecker()
    {
        FakeApplyUi ui;
        const AnswerCodeBlock block{at(QStringLiteral("src/made.txt")), QStringLiteral("v1\n"), QStringLiteral("u")};

        // Opened from the page for a missing file: "Create"; closing it writes nothing.
        finish(AnswerApplier::diffBlockFromPage(ui, tab(), block));
        // QTRY_COMPARE runs the event loop until the checker has been opened.
        QTRY_COMPARE(ui.diffCheckers.size(), 1);
        QCOMPARE(ui.diffCheckers[0].confirmLabel, QStringLiteral("Create"));
        QCOMPARE(ui.diffCheckers[0].diffInfo.diffNumber, (QList<int>{0, 1}));
        QVERIFY(!QFileInfo::exists(block.filePath));
        QVERIFY(history().isEmpty());

        // Confirmed for a recorded change in "created": a new entry, "updated"; the clicked one stays.
        finish(AnswerApplier::saveBlockFromPage(ui, tab(), block));
        // The clicked change is kept so the test can show that the checker records a new entry
        // instead of changing this one.
        const CodeBlockInfoPtr clicked = history()[0].codeBlockInfos[0];
        ui.diffCheckerResult = QStringLiteral("v2\n");
        // The fake checker returns v2. The file is written with v2, a new entry records the step
        // from v1 to v2 with diff {1, 1}, and the clicked change keeps created and v1.
        finish(AnswerApplier::openDiffCheckerAndApply(ui, &m_page, *clicked));
        QCOMPARE(ui.diffCheckers.last().confirmLabel, QStringLiteral("Update"));
        QCOMPARE(readFile(block.filePath), QByteArray("v2\n"));
        QCOMPARE(history().size(), 2);
        const CodeBlockInfo &recorded = *history()[1].codeBlockInfos[0];
        QCOMPARE(recorded.buttonOption, ButtonOption::updated);
        QCOMPARE(recorded.oldContent, QStringLiteral("v1\n"));
        QCOMPARE(recorded.targetString, QStringLiteral("v2\n"));
        QCOMPARE(recorded.diffInfo.diffNumber, (QList<int>{1, 1}));
        QCOMPARE(clicked->buttonOption, ButtonOption::created);
        QCOMPARE(clicked->targetString, QStringLiteral("v1\n"));
        QCOMPARE(history()[1].prompt, QString());
    }

    void undoAndCreateAgain()
    {
        FakeApplyUi ui;
        int refreshed = 0;
        // Counts calls of the refresh callback that the history actions take; each action that
        // changes something calls it once.
        const auto refresh = [&refreshed] { ++refreshed; };
        const AnswerCodeBlock block{at(QStringLiteral("src/new.txt")), QStringLiteral("fresh\n"), QString()};
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer({block})));
        const CodeBlockInfoPtr change = history()[0].codeBlockInfos[0];

        // Undoing a creation deletes the file, sets the change back to create with entityPathExist
        // false, and saves that state to disk at once.
        finish(HistoryActions::undoFromHistory(ui, &m_page, change, refresh));
        QVERIFY(!QFileInfo::exists(block.filePath));
        QCOMPARE(change->buttonOption, ButtonOption::create);
        QVERIFY(!change->entityPathExist);
        QCOMPARE(storedHistory()[0]["code_block_infos"][0]["button_option"], "create");

        // Create writes the recorded target again. That makes two refreshes in all, and no
        // question is asked because the file matches what the change expects.
        finish(HistoryActions::createFromHistory(ui, &m_page, change, refresh));
        QCOMPARE(readFile(block.filePath), QByteArray("fresh\n"));
        QCOMPARE(change->buttonOption, ButtonOption::created);
        QCOMPARE(refreshed, 2);
        QVERIFY(ui.questions.isEmpty());
    }

    void undoWritesTheOldContentBack()
    {
        FakeApplyUi ui;
        int refreshed = 0;
        const auto refresh = [&refreshed] { ++refreshed; };
        // other.txt exists, so the page's Save records an updated change holding the old text.
        finish(AnswerApplier::saveBlockFromPage(
            ui, tab(), {at(QStringLiteral("other.txt")), QStringLiteral("new other\n"), QString()}));
        const CodeBlockInfoPtr change = history()[0].codeBlockInfos[0];
        QCOMPARE(change->buttonOption, ButtonOption::updated);

        // Undo All writes the old text back and turns the change into a pending update.
        finish(HistoryActions::undoAllFromHistory(ui, &m_page, history()[0].codeBlockInfos, refresh));
        QCOMPARE(readFile(at(QStringLiteral("other.txt"))), QByteArray("old other\n"));
        QCOMPARE(change->buttonOption, ButtonOption::update);
        QCOMPARE(refreshed, 1);

        // Nothing left to undo: neither saved nor refreshed.
        QFile::remove(ActionHistory::actionHistoryFile());
        // The history file is removed first. With every change already pending, the second Undo
        // All neither saves the history (the file stays absent) nor calls refresh.
        finish(HistoryActions::undoAllFromHistory(ui, &m_page, history()[0].codeBlockInfos, refresh));
        QCOMPARE(refreshed, 1);
        QVERIFY(!QFileInfo::exists(ActionHistory::actionHistoryFile()));

        // Save All writes the target again: the change becomes updated and refresh is called a
        // second time.
        finish(HistoryActions::saveAllFromHistory(ui, &m_page, history()[0].codeBlockInfos, refresh));
        QCOMPARE(readFile(at(QStringLiteral("other.txt"))), QByteArray("new other\n"));
        QCOMPARE(change->buttonOption, ButtonOption::updated);
        QCOMPARE(refreshed, 2);
    }

    void insertInstructionIsNeverWrittenBack()
    {
        FakeApplyUi ui;
        // Old content that is the insert instruction text rather than file content.
        const QString instruction = QStringLiteral("  is a file. Answer with the whole file. The label is\n");
        QVERIFY(writeFile(at(QStringLiteral("other.txt")), instruction.toUtf8()));
        finish(AnswerApplier::saveBlockFromPage(
            ui, tab(), {at(QStringLiteral("other.txt")), QStringLiteral("code\n"), QString()}));
        const CodeBlockInfoPtr change = history()[0].codeBlockInfos[0];
        QCOMPARE(change->oldContent, instruction);
        // restoreFromHistory resolves false and leaves the file holding the code and the change as
        // updated.
        const QFuture<bool> undone = HistoryActions::restoreFromHistory(ui, &m_page, change);
        QVERIFY(settle(undone));
        QVERIFY(!undone.result());
        QCOMPARE(readFile(at(QStringLiteral("other.txt"))), QByteArray("code\n"));
        QCOMPARE(change->buttonOption, ButtonOption::updated);
    }

    // A file changed since its entry was recorded is not overwritten or deleted without asking.
    void changedFilesAreAskedAbout()
    {
        FakeApplyUi ui;
        finish(AnswerApplier::saveBlockFromPage(
            ui, tab(), {at(QStringLiteral("other.txt")), QStringLiteral("new other\n"), QString()}));
        finish(AnswerApplier::saveBlockFromPage(
            ui, tab(), {at(QStringLiteral("src/made.txt")), QStringLiteral("made\n"), QString()}));
        const CodeBlockInfoPtr updated = history()[0].codeBlockInfos[0];
        const CodeBlockInfoPtr created = history()[1].codeBlockInfos[0];
        // Both files are edited after their entries were recorded, so each now differs from the
        // change's target.
        QVERIFY(writeFile(updated->filePath, "edited by hand\n"));
        QVERIFY(writeFile(created->filePath, "also edited\n"));

        // The fake answers no. Both undos ask: the first question starts with the file's path, the
        // second asks about deleting. Both leave the file and the card as they were.
        ui.confirmAnswer = false;
        finish(HistoryActions::undoFromHistory(ui, &m_page, updated, {}));
        finish(HistoryActions::undoFromHistory(ui, &m_page, created, {}));
        QCOMPARE(ui.questions.size(), 2);
        QVERIFY(ui.questions[0].startsWith(updated->filePath));
        QVERIFY(ui.questions[1].endsWith(QStringLiteral("Delete it anyway?")));
        QCOMPARE(readFile(updated->filePath), QByteArray("edited by hand\n"));
        QCOMPARE(readFile(created->filePath), QByteArray("also edited\n"));
        QCOMPARE(updated->buttonOption, ButtonOption::updated);
        QCOMPARE(created->buttonOption, ButtonOption::created);

        // Answering yes, the undo asks again, because the file still holds the hand edit, and then
        // writes the old text back.
        ui.confirmAnswer = true;
        finish(HistoryActions::undoFromHistory(ui, &m_page, updated, {}));
        QCOMPARE(readFile(updated->filePath), QByteArray("old other\n"));
        QCOMPARE(updated->buttonOption, ButtonOption::update);

        // Re-applying a pending update over a file that changed meanwhile asks as well.
        QVERIFY(writeFile(updated->filePath, "changed again\n"));
        ui.confirmAnswer = false;
        finish(HistoryActions::writeFromHistory(ui, &m_page, updated, {}));
        QCOMPARE(ui.questions.size(), 4);
        QCOMPARE(readFile(updated->filePath), QByteArray("changed again\n"));
    }

    // A change built for a missing file whose file appeared before the write is recorded as an
    // update of what was there, whichever way it was written, so Undo gives that content back
    // instead of deleting a file it did not create.
    void writesOverAFileThatAppearedAreUpdates_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("automatic") << QStringLiteral("automatic");
        QTest::newRow("Difference Checker") << QStringLiteral("diff");
        QTest::newRow("Create") << QStringLiteral("create");
        QTest::newRow("Save All") << QStringLiteral("saveAll");
    }
    void writesOverAFileThatAppearedAreUpdates()
    {
        QFETCH(QString, way);
        FakeApplyUi ui;
        ui.confirmAnswer = true; // "File Changed": overwrite
        ui.diffCheckerResult = QStringLiteral("answer\n");
        // The tab switches to the answer-provided paths, so the block is accepted wherever it
        // points.
        InsertPermission::selectInsertPermission(m_permission, InsertSettings::aiProvidedPathId);
        const AnswerCodeBlock block{at(QStringLiteral("src/late.txt")), QStringLiteral("answer\n"), QString()};
        // The change is built while the file is missing, so it starts as a create.
        const QFuture<std::optional<CodeBlockInfo>> built = AnswerApplier::buildPendingChange(block, LocalTime::now());
        QVERIFY(settle(built));
        const auto change = std::make_shared<CodeBlockInfo>(*built.result());
        QCOMPARE(change->buttonOption, ButtonOption::create);
        // The file appears after the change was built and before any way of writing runs.
        QVERIFY(writeFile(block.filePath, "the user's own\n"));

        if (way == QLatin1String("automatic")) {
            finish(AnswerApplier::applyPendingChanges(ui, {change}, tab()));
        } else if (way == QLatin1String("diff")) {
            // The checker asks once because the file differs from what the change expected, which
            // was no file.
            finish(AnswerApplier::openDiffCheckerAndApply(ui, &m_page, *change));
            QCOMPARE(ui.questions.size(), 1);
        } else {
            // Create and Save All act on recorded cards, so the change is first recorded in an
            // entry of its own.
            finish(AnswerApplier::record(ui, ActionBlock{QString(), QString(), change->timeGenerated, {change}}));
            if (way == QLatin1String("create"))
                finish(HistoryActions::createFromHistory(ui, &m_page, change, {}));
            else
                finish(HistoryActions::saveAllFromHistory(ui, &m_page, {change}, {}));
            QCOMPARE(ui.questions.size(), 1);
        }
        QCOMPARE(readFile(block.filePath), QByteArray("answer\n"));
        // The Difference Checker records a new entry instead of changing the given change, so its
        // outcome is read from the last entry.
        const CodeBlockInfoPtr recorded = way == QLatin1String("diff") ? history().last().codeBlockInfos[0] : change;
        // Whichever way wrote it, the change becomes updated, holding the user's text as old
        // content with diff {1, 1}.
        QCOMPARE(recorded->buttonOption, ButtonOption::updated);
        QCOMPARE(recorded->oldContent, QStringLiteral("the user's own\n"));
        QCOMPARE(recorded->diffInfo.diffNumber, (QList<int>{1, 1}));

        // Undo therefore restores the user's own text instead of deleting the file.
        finish(HistoryActions::undoFromHistory(ui, &m_page, recorded, {}));
        QCOMPARE(readFile(block.filePath), QByteArray("the user's own\n"));
    }

    // Confirming the Difference Checker over a file edited since the change was built asks first.
    void differenceCheckerAsksBeforeOverwritingEdits()
    {
        FakeApplyUi ui;
        ui.diffCheckerResult = QStringLiteral("v1\n");
        QVERIFY(writeFile(at(QStringLiteral("src/v.txt")), "v0\n"));
        const AnswerCodeBlock block{at(QStringLiteral("src/v.txt")), QStringLiteral("v1\n"), QString()};
        // The change is built from v0 to v1, then the file gains a line, so it no longer holds
        // what the change saw.
        const QFuture<std::optional<CodeBlockInfo>> built = AnswerApplier::buildPendingChange(block, LocalTime::now());
        QVERIFY(settle(built));
        QVERIFY(writeFile(block.filePath, "v0\nuser edits since\n"));

        // Declined: the question ends with "Overwrite it anyway?", the edited file stays, and
        // nothing is recorded.
        ui.confirmAnswer = false;
        finish(AnswerApplier::openDiffCheckerAndApply(ui, &m_page, *built.result()));
        QCOMPARE(ui.questions.size(), 1);
        QVERIFY(ui.questions[0].endsWith(QStringLiteral("Overwrite it anyway?")));
        QCOMPARE(readFile(block.filePath), QByteArray("v0\nuser edits since\n"));
        QVERIFY(history().isEmpty());

        // Confirmed: v1 is written, and the recorded old content is the edited text found on disk,
        // not the v0 the change was built from.
        ui.confirmAnswer = true;
        finish(AnswerApplier::openDiffCheckerAndApply(ui, &m_page, *built.result()));
        QCOMPARE(readFile(block.filePath), QByteArray("v1\n"));
        QCOMPARE(history().last().codeBlockInfos[0]->oldContent, QStringLiteral("v0\nuser edits since\n"));
    }

    // Many blocks refused by the tab's permission give one message each way, naming the files.
    void refusalsAreShownOnce()
    {
        FakeApplyUi ui;
        QList<AnswerCodeBlock> outside;
        // Thirty files outside src plus the program's own settings file: 31 refusals.
        for (int i = 0; i < 30; ++i)
            outside.append({at(QStringLiteral("out%1.txt").arg(i)), QStringLiteral("x\n"), QString()});
        outside.append({DataFolder::file(QStringLiteral("insert_setting.json")), QStringLiteral("{}"), QString()});
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer(outside)));
        QCOMPARE(ui.dialogs.size(), 1);
        QCOMPARE(ui.dialogs[0].title, QStringLiteral("Error"));
        QVERIFY(ui.dialogs[0].message.contains(at(QStringLiteral("out0.txt"))));
        // The dialog names ten paths and counts the rest, 31 − 10, as "and 21 more".
        QVERIFY(ui.dialogs[0].message.endsWith(QStringLiteral("and 21 more")));
        QCOMPARE(history().size(), 1);
        // Every refused block is still recorded, giving 31 changes in one entry.
        QCOMPARE(history()[0].codeBlockInfos.size(), 31);

        // Auto-insert off: no dialog, one snack bar.
        InsertPermission::selectInsertPermission(m_permission, kSetId);
        finish(AnswerApplier::autoApplyAnsweredBlocks(
            ui, tab(),
            answer({{at(QStringLiteral("src/a.txt")), QStringLiteral("a\n"), QString()},
                    {at(QStringLiteral("src/b.txt")), QStringLiteral("b\n"), QString()}})));
        // No new dialog appears. One snack bar joins both paths with ", " and gives the reason.
        QCOMPARE(ui.dialogs.size(), 1);
        QCOMPARE(ui.snackBars,
                 QStringList{at(QStringLiteral("src/a.txt")) + QStringLiteral(", ") + at(QStringLiteral("src/b.txt")) +
                             QStringLiteral(": not written, no insert permission for this tab")});
        QVERIFY(!QFileInfo::exists(at(QStringLiteral("src/a.txt"))));
    }

    // Names that hide what they are are refused inside the allowed folder too, and the refusal
    // counts every refused block: also those that could never become a change (a folder, a file
    // that is not text).
    void refusalNamesAndCountsEveryRefusedPath()
    {
        FakeApplyUi ui;
        // Four paths in src whose names hold the kinds of characters that the hidden-name reason
        // describes.
        const QStringList hidden = {
            at(QStringLiteral("src/p-ctl-\x01\x1b[31m\x07\t\r.txt")), at(QStringLiteral("src/p-bidi-\u202etxt.exe")),
            at(QStringLiteral("src/p-c1-\u009b31m.txt")), at(QStringLiteral("src/p-ls-\u2028.txt"))};
        // A folder and a file that is not text, both at the project root, so outside src as well.
        QVERIFY(QDir().mkpath(at(QStringLiteral("a-folder"))));
        QVERIFY(writeFile(at(QStringLiteral("binary.bin")), QByteArray("\xff\xfe\x00", 3)));
        QList<AnswerCodeBlock> blocks;
        for (const QString &path : hidden)
            blocks.append({path, QStringLiteral("x\n"), QString()});
        for (int i = 0; i < 17; ++i)
            blocks.append({at(QStringLiteral("out%1.txt").arg(i)), QStringLiteral("x\n"), QString()});
        blocks.append({at(QStringLiteral("a-folder")), QStringLiteral("x\n"), QString()});
        blocks.append({at(QStringLiteral("binary.bin")), QStringLiteral("x\n"), QString()});
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer(blocks)));

        QCOMPARE(ui.dialogs.size(), 1);
        const QString message = ui.dialogs[0].message;
        // 23 refusals in all: 4 hidden names, 17 outside files, the folder and the non-text file.
        // Ten are named, so the message ends with "and 13 more".
        QVERIFY2(message.endsWith(QStringLiteral("\nand 13 more")), qPrintable(message));
        // No hidden path is written, and the message shows each one only in the form
        // PathGuard::visible gives it, never raw.
        for (const QString &path : hidden) {
            QVERIFY(!QFileInfo::exists(path));
            // Each path with its own reason.
            QVERIFY2(
                message.contains(PathGuard::visible(path) +
                                 QStringLiteral(": the path holds a control character or a text direction control\n")),
                qPrintable(message));
            QVERIFY(!message.contains(path));
        }
        QCOMPARE(history().size(), 1);
        // 21 changes (4 + 17): the folder and the non-text file are refused but can never become
        // changes.
        QCOMPARE(history()[0].codeBlockInfos.size(), 21);
        QCOMPARE(history()[0].codeBlockInfos[0]->buttonOption, ButtonOption::create);

        // An answer made only of such blocks is told too.
        FakeApplyUi alone;
        // An answer whose only block is the folder still gets a dialog, naming the folder as
        // outside the allowed folders.
        finish(AnswerApplier::autoApplyAnsweredBlocks(
            alone, tab(), answer({{at(QStringLiteral("a-folder")), QStringLiteral("x\n"), QString()}})));
        QCOMPARE(alone.dialogs.size(), 1);
        QVERIFY(alone.dialogs[0].message.endsWith(at(QStringLiteral("a-folder")) +
                                                  QStringLiteral(": the path is outside the allowed folders")));

        // Whatever the cause, the dialog keeps its words and gives each path its own reason.
        FakeApplyUi causes;
        const QString data = DataFolder::file(QStringLiteral("insert_setting.json"));
        const QString dotDot = at(QStringLiteral("src/../other.txt"));
        // The data-folder file and the ".." path are refused with different reasons. The message
        // is the fixed lead sentence, a blank line, and one "path: reason" line for each, while
        // src/ok.txt is still written.
        finish(AnswerApplier::autoApplyAnsweredBlocks(
            causes, tab(),
            answer({{data, QStringLiteral("{}"), QString()},
                    {dotDot, QStringLiteral("x\n"), QString()},
                    {at(QStringLiteral("src/ok.txt")), QStringLiteral("ok\n"), QString()}})));
        QCOMPARE(causes.dialogs.size(), 1);
        QCOMPARE(causes.dialogs[0].message,
                 QStringLiteral("The application has no permission to update the files. Please adjust the insert "
                                "permissions or save the file manually.\n\n") +
                     data + QStringLiteral(": the path leads into the program's data folder\n") + dotDot +
                     QStringLiteral(": the path is not a plain absolute path"));
        QCOMPARE(readFile(at(QStringLiteral("src/ok.txt"))), QByteArray("ok\n"));
    }

    // A block the program will not write is never dropped without a word: an automatic apply
    // lists it with its reason among the refusals, the page's Save and diff buttons say why in a
    // snack bar. Nothing is written or recorded.
    void blocksThatCannotBeWritten_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("Latin-1 file") << "latin1"
                                      << "the file is not UTF-8 text";
        QTest::newRow("folder") << "folder"
                                << "the path is not a regular file";
        QTest::newRow("FIFO") << "fifo"
                              << "the path is not a regular file";
        QTest::newRow("device") << "device"
                                << "the path is not a regular file";
    }
    void blocksThatCannotBeWritten()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // The answer-provided paths accept any path, so only the kind of file at the path can stop
        // the write.
        InsertPermission::selectInsertPermission(m_permission, InsertSettings::aiProvidedPathId);
        // A name with a non-ASCII letter. QFile::encodeName gives the bytes that mkfifo needs.
        const QString path = at(QStringLiteral("src/caf\u00e9"));
        const QByteArray native = QFile::encodeName(path);
        // Latin-1 text, a folder, a named pipe, or a link to /dev/null, each at the same path.
        if (kind == QLatin1String("latin1"))
            QVERIFY(writeFile(path, QByteArray("caf\xe9\n")));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(native.constData(), 0600), 0);
        else
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        const AnswerCodeBlock block{path, QStringLiteral("caf\u00e9\n"), QString()};
        // Only the Latin-1 file has content to compare; the other kinds are not regular files.
        const auto unchanged = [&] {
            if (kind == QLatin1String("latin1"))
                QCOMPARE(readFile(path), QByteArray("caf\xe9\n"));
        };

        FakeApplyUi ui;
        ui.diffCheckerResult = QStringLiteral("chosen\n");
        ui.confirmAnswer = true; // the device lies outside the projects: saving there is agreed to
        // With a second, writable block in the same answer, the dialog lists only the bad path
        // with its reason, and the good file is written. The entry holds one change, so the bad
        // block was never recorded.
        finish(AnswerApplier::autoApplyAnsweredBlocks(
            ui, tab(), answer({block, {at(QStringLiteral("src/fine.txt")), QStringLiteral("fine\n"), QString()}})));
        QCOMPARE(ui.dialogs.size(), 1);
        QCOMPARE(ui.dialogs[0].title, QStringLiteral("Error"));
        QVERIFY2(
            ui.dialogs[0].message.startsWith(QStringLiteral("The application has no permission to update the files.")),
            qPrintable(ui.dialogs[0].message));
        QVERIFY2(ui.dialogs[0].message.endsWith(QStringLiteral("\n\n") + path + QStringLiteral(": ") + reason),
                 qPrintable(ui.dialogs[0].message));
        QCOMPARE(readFile(at(QStringLiteral("src/fine.txt"))), QByteArray("fine\n"));
        QCOMPARE(history().size(), 1);
        QCOMPARE(history()[0].codeBlockInfos.size(), 1);
        unchanged();

        // The page's Save and diff buttons report the same reason in a snack bar each, open no
        // checker, and record nothing more.
        const QString told = path + QStringLiteral(" cannot be written: ") + reason;
        finish(AnswerApplier::saveBlockFromPage(ui, tab(), block));
        QCOMPARE(ui.snackBars, QStringList{told});
        finish(AnswerApplier::diffBlockFromPage(ui, tab(), block));
        QCOMPARE(ui.snackBars, (QStringList{told, told}));
        QVERIFY(ui.diffCheckers.isEmpty());
        QCOMPARE(history().size(), 1);
        unchanged();
    }

    // Each failure of a card or of the Difference Checker is told with its reason.
    void everyFailureSaysWhy_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("shown"); // "%p" stands for the path
        // The system's text for writing to a folder, as strerror gives it in the local encoding.
        const QString folder = QString::fromLocal8Bit(std::strerror(EISDIR));
        QTest::newRow("Update over a folder")
            << "Update"
            << "folder" << QStringLiteral("Failed to update file: Cannot write file %p: ") + folder;
        QTest::newRow("Update of a file that is not text")
            << "Update"
            << "binary"
            << "Failed to update file: Cannot write file %p: the file is not UTF-8 text";
        QTest::newRow("Difference Checker over a folder") << "Difference Checker"
                                                          << "folder" << QStringLiteral("Failed to save %p: ") + folder;
        QTest::newRow("Undo of a creation now a folder")
            << "Undo"
            << "folder" << QStringLiteral("Failed to delete file: %p: ") + folder;
        QTest::newRow("Undo of a creation in a sealed folder")
            << "Undo"
            << "sealed"
            << QStringLiteral("Failed to delete file: %p: ") + QString::fromLocal8Bit(std::strerror(EACCES));
    }
    void everyFailureSaysWhy()
    {
        QFETCH(QString, action);
        QFETCH(QString, trouble);
        QFETCH(QString, shown);
        // Running as root ignores the folder's missing write permission, so the sealed case could
        // not fail.
        if (trouble == QLatin1String("sealed") && geteuid() == 0)
            QSKIP("root may delete anything");
        // The target lies in src/sealed so that the folder's permissions can be taken away in the
        // sealed case.
        const QString path = at(QStringLiteral("src/sealed/target.txt"));
        QVERIFY(QDir().mkpath(at(QStringLiteral("src/sealed"))));
        if (trouble == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else
            QVERIFY(
                writeFile(path, trouble == QLatin1String("binary") ? QByteArray("\xff\xfe") : QByteArray("mine\n")));
        // A change built by hand: Undo rows act on a created change, the other rows on a pending
        // update from "before" to "mine".
        auto change = std::make_shared<CodeBlockInfo>();
        change->filePath = path;
        change->targetString = QStringLiteral("mine\n");
        change->oldContent = QStringLiteral("before\n");
        change->buttonOption = action == QLatin1String("Undo") ? ButtonOption::created : ButtonOption::update;
        change->diffInfo = computeDiffInfo(change->oldContent, change->targetString);
        FakeApplyUi ui;
        // The target differs from what the change recorded, so the fake agrees to every question
        // and only the failure itself stops the action.
        ui.confirmAnswer = true; // the file differs from what was recorded: go on anyway
        ui.diffCheckerResult = QStringLiteral("chosen\n");
        // With read and search permission only on the folder, deleting the file inside fails with
        // EACCES.
        if (trouble == QLatin1String("sealed"))
            QVERIFY(QFile::setPermissions(at(QStringLiteral("src/sealed")), QFile::ReadOwner | QFile::ExeOwner));
        if (action == QLatin1String("Update"))
            finish(HistoryActions::writeFromHistory(ui, &m_page, change, {}));
        else if (action == QLatin1String("Undo"))
            finish(HistoryActions::undoFromHistory(ui, &m_page, change, {}));
        else
            finish(AnswerApplier::openDiffCheckerAndApply(ui, &m_page, *change));
        // Permissions are given back so that the temporary directory can be removed.
        QFile::setPermissions(at(QStringLiteral("src/sealed")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Exactly one snack bar, with %p replaced by the path. The change keeps its state, and no
        // entry is recorded.
        QCOMPARE(ui.snackBars, QStringList{QString(shown).replace(QStringLiteral("%p"), path)});
        QCOMPARE(change->buttonOption, action == QLatin1String("Undo") ? ButtonOption::created : ButtonOption::update);
        QVERIFY(history().isEmpty());
    }

    // In Arabic each path of a failure keeps its own order inside the sentence (its leading "/"
    // stays in front), alone or in a list.
    void failedPathsReadLeftToRightInArabic()
    {
        // Switches the user language to Arabic; the scope guard switches back to English even when
        // a check fails early.
        UserPreferences::language = LocaleCode::ar;
        const auto english = qScopeGuard([] { UserPreferences::language = LocaleCode::en; });
        // Wraps a path in U+2066 LEFT-TO-RIGHT ISOLATE and U+2069 POP DIRECTIONAL ISOLATE, the
        // form each failed path must take inside an Arabic sentence.
        const auto isolated = [](const QString &path) -> QString { return QChar(0x2066) + path + QChar(0x2069); };
        FakeApplyUi ui;
        // Regular files named "file" make every path below them fail with ENOTDIR, both for the
        // page's Save and for the automatic write into src/file.
        QVERIFY(writeFile(at(QStringLiteral("file")), "x"));
        QVERIFY(writeFile(at(QStringLiteral("src/file")), "x"));
        const AnswerCodeBlock failing{at(QStringLiteral("file/below.txt")), QStringLiteral("y"), QString()};
        finish(AnswerApplier::saveBlockFromPage(ui, tab(), failing));
        finish(AnswerApplier::autoApplyAnsweredBlocks(
            ui, tab(),
            answer({{at(QStringLiteral("src/file/a.txt")), QStringLiteral("a\n"), QString()},
                    {at(QStringLiteral("src/file/b.txt")), QStringLiteral("b\n"), QString()}})));
        QCOMPARE(ui.snackBars.size(), 2);
        // The lone failed path is wrapped, and in the list each path is wrapped on its own, with
        // ", " between them.
        QVERIFY2(ui.snackBars[0].contains(isolated(failing.filePath)), qPrintable(ui.snackBars[0]));
        QVERIFY2(ui.snackBars[1].contains(isolated(at(QStringLiteral("src/file/a.txt"))) + QStringLiteral(", ") +
                                          isolated(at(QStringLiteral("src/file/b.txt")))),
                 qPrintable(ui.snackBars[1]));
    }

    // An automatic write that fails stays a pending change to retry, and the user is told why.
    void failedAutomaticWriteSaysWhy()
    {
        FakeApplyUi ui;
        // src/file is a regular file, so both blocks below it fail to be created.
        QVERIFY(writeFile(at(QStringLiteral("src/file")), "x"));
        finish(AnswerApplier::autoApplyAnsweredBlocks(
            ui, tab(),
            answer({{at(QStringLiteral("src/file/a.txt")), QStringLiteral("a\n"), QString()},
                    {at(QStringLiteral("src/file/b.txt")), QStringLiteral("b\n"), QString()}})));
        // Both changes stay pending creates in memory and on disk, so they can be retried.
        QCOMPARE(history().size(), 1);
        QCOMPARE(history()[0].codeBlockInfos.size(), 2);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(history()[0].codeBlockInfos[i]->buttonOption, ButtonOption::create);
            QVERIFY(!history()[0].codeBlockInfos[i]->entityPathExist);
            QCOMPARE(storedHistory()[0]["code_block_infos"][i]["button_option"], "create");
        }
        // One snack bar for both failures: it starts with the first path followed by ", " and ends
        // with the system's ENOTDIR text.
        QCOMPARE(ui.snackBars.size(), 1);
        QVERIFY(ui.snackBars[0].startsWith(QStringLiteral("Failed to save ") + at(QStringLiteral("src/file/a.txt")) +
                                           QStringLiteral(", ")));
        QVERIFY(ui.snackBars[0].endsWith(QString::fromLocal8Bit(std::strerror(ENOTDIR))));

        // The card's Create fails the same way; the panel rebuilt its cards meanwhile, and the
        // failure is still told.
        auto card = std::make_unique<QObject>();
        const QFuture<void> created =
            HistoryActions::createFromHistory(ui, card.get(), history()[0].codeBlockInfos[0], {});
        card.reset();
        finish(created);
        QCOMPARE(ui.snackBars.size(), 2);
        QVERIFY(ui.snackBars[1].startsWith(QStringLiteral("Failed to create file: ")));
        QVERIFY(ui.snackBars[1].endsWith(QString::fromLocal8Bit(std::strerror(ENOTDIR))));
    }

    // Chat pages drop a block's last line break; the file keeps it.
    void lastNewlineIsKept_data()
    {
        // A "before" of "-" means no file exists before the save.
        QTest::addColumn<QByteArray>("before"); // "-" for no file
        QTest::addColumn<QString>("block");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("update of a file ending in a newline") << QByteArray("a\n") << "b" << QByteArray("b\n");
        // Worked example: the file ends in CRLF and the block "b\r\nc" has no last line break, so
        // "\r\n" is added, giving "b\r\nc\r\n".
        QTest::newRow("CRLF file") << QByteArray("a\r\n") << "b\r\nc" << QByteArray("b\r\nc\r\n");
        // A file that had no last line break does not gain one.
        QTest::newRow("file without one stays so") << QByteArray("a") << "b" << QByteArray("b");
        QTest::newRow("block with its newline") << QByteArray("a\n") << "b\n" << QByteArray("b\n");
        QTest::newRow("new file") << QByteArray("-") << "b" << QByteArray("b\n");
        // An empty block for a new file stays empty; no line break is added.
        QTest::newRow("new empty file") << QByteArray("-") << "" << QByteArray("");
    }
    void lastNewlineIsKept()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, block);
        QFETCH(QByteArray, after);
        FakeApplyUi ui;
        const QString path = at(QStringLiteral("src/n.txt"));
        if (before != "-")
            QVERIFY(writeFile(path, before));
        // The file is written through the page's Save, which is inside the project and so not
        // asked about.
        finish(AnswerApplier::saveBlockFromPage(ui, tab(), {path, block, QString()}));
        QCOMPARE(readFile(path), after);
        // What was written is what is recorded, so Undo and the history's checks agree with the disk.
        QCOMPARE(history().last().codeBlockInfos[0]->targetString, QString::fromUtf8(after));
    }

    // Every write of a history card is judged like the page's own Save button: a path that may
    // never be written is refused with its reason, one outside the projects is asked about, and
    // nothing is written or deleted otherwise, whatever the history file says.
    void historyCardsJudgeTheirPaths_data()
    {
        // "@" is the project folder, "~" the data folder, "!" a folder outside the projects.
        QTest::addColumn<QString>("path");
        // "@" stands for the project folder, "~" for the data folder and "!" for the temporary
        // folder outside the projects.
        QTest::addColumn<QString>("real");   // where a write would land
        QTest::addColumn<QString>("reason"); // "": asked about
        const QString plain = QStringLiteral("the path is not a plain absolute path");
        const QString data = QStringLiteral("the path leads into the program's data folder");
        QTest::newRow("the program's own settings") << "~/insert_setting.json"
                                                    << "~/insert_setting.json" << data;
        // The link datalink, made in the test body, points at the data folder, so the path
        // resolves there and is refused for that reason.
        QTest::newRow("through a link to the data folder") << "@/A/datalink/user_preference.json"
                                                           << "~/user_preference.json" << data;
        QTest::newRow("dot-dot") << "@/A/../outside/victim.txt"
                                 << "@/outside/victim.txt" << plain;
        QTest::newRow("dot") << "@/A/./victim.txt"
                             << "@/A/victim.txt" << plain;
        QTest::newRow("relative") << "sub/relative.txt"
                                  << "sub/relative.txt" << plain;
        QTest::newRow("trailing slash") << "@/A/victim.txt/"
                                        << "@/A/victim.txt" << plain;
        // The NUL row's real path is cut at the NUL, so the file that must stay untouched is
        // "@/A/vic".
        QTest::newRow("NUL") << QStringLiteral("@/A/vic") + QChar(u'\0') + QStringLiteral("tim.txt") << "@/A/vic"
                             << plain;
        const QString hidden = QStringLiteral("the path holds a control character or a text direction control");
        QTest::newRow("terminal escape, bell, tab, CR")
            << QStringLiteral("@/A/p-ctl-\x01\x1b[31m\x07\t\r.txt")
            << QStringLiteral("@/A/p-ctl-\x01\x1b[31m\x07\t\r.txt") << hidden;
        QTest::newRow("DEL") << QStringLiteral("@/A/victim\x7f.txt") << QStringLiteral("@/A/victim\x7f.txt") << hidden;
        QTest::newRow("C1 control") << QStringLiteral("@/A/victim\u0085.txt") << QStringLiteral("@/A/victim\u0085.txt")
                                    << hidden;
        QTest::newRow("line separator") << QStringLiteral("@/A/victim\u2028.txt")
                                        << QStringLiteral("@/A/victim\u2028.txt") << hidden;
        QTest::newRow("right-to-left override")
            << QStringLiteral("@/A/p-bidi-\u202etxt.exe") << QStringLiteral("@/A/p-bidi-\u202etxt.exe") << hidden;
        QTest::newRow("isolate in a folder name")
            << QStringLiteral("@/A\u2066/victim.txt") << QStringLiteral("@/A\u2066/victim.txt") << hidden;
        // The only row without a reason: the path is allowed but outside the projects, so the
        // action asks instead of refusing.
        QTest::newRow("outside the projects") << "!/outside/victim.txt"
                                              << "!/outside/victim.txt" << QString();
    }
    void historyCardsJudgeTheirPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, real);
        QFETCH(QString, reason);
        // Turns the markers into real folders. Anything else is taken relative to the current
        // directory, as a write of a relative path would be.
        const auto expand = [this](const QString &text) -> QString {
            if (text.startsWith(QLatin1Char('@')))
                return m_p + text.mid(1);
            if (text.startsWith(QLatin1Char('~')))
                return DataFolder::root() + text.mid(1);
            if (text.startsWith(QLatin1Char('!')))
                return m_dir.path() + text.mid(1);
            return QDir::current().filePath(text);
        };
        // The relative path is kept as the history card holds it; only the real path is expanded.
        path = path.startsWith(QLatin1String("sub/")) ? path : expand(path);
        real = expand(real);
        QVERIFY(QDir().mkpath(at(QStringLiteral("A"))));
        QVERIFY(QFile::link(DataFolder::root(), at(QStringLiteral("A/datalink"))));
        // Every row except the relative one and the NUL one gets a victim file at its real path,
        // so that a stray write or delete would show.
        const bool planted = !path.startsWith(QLatin1String("sub/")) && !path.contains(QChar(u'\0'));
        if (planted && !QFileInfo::exists(real))
            QVERIFY(writeFile(real, "victim\n"));
        const QByteArray before = readFile(real);

        using Action = std::function<QFuture<void>(FakeApplyUi &, const CodeBlockInfoPtr &)>;
        // reapplyFromHistory returns a QFuture<bool>; the continuation drops the value so that it
        // fits the Action type.
        const auto dropBool = [](QFuture<bool> f) { return f.then([](bool) {}); };
        // Each way a card can write or delete, with the card state it acts on.
        const QList<std::tuple<const char *, ButtonOption, Action>> actions = {
            {"Create", ButtonOption::create,
             [this](FakeApplyUi &ui, const CodeBlockInfoPtr &c) {
                 return HistoryActions::createFromHistory(ui, &m_page, c, {});
             }},
            {"Update", ButtonOption::update,
             [this](FakeApplyUi &ui, const CodeBlockInfoPtr &c) {
                 return HistoryActions::writeFromHistory(ui, &m_page, c, {});
             }},
            {"Created", ButtonOption::created,
             [this](FakeApplyUi &ui, const CodeBlockInfoPtr &c) {
                 return HistoryActions::writeFromHistory(ui, &m_page, c, {});
             }},
            {"Save All", ButtonOption::update,
             [this](FakeApplyUi &ui, const CodeBlockInfoPtr &c) {
                 return HistoryActions::saveAllFromHistory(ui, &m_page, {c}, {});
             }},
            {"re-apply", ButtonOption::create,
             [this, dropBool](FakeApplyUi &ui, const CodeBlockInfoPtr &c) {
                 return dropBool(HistoryActions::reapplyFromHistory(ui, &m_page, c));
             }},
            {"Undo of an update", ButtonOption::updated,
             [this](FakeApplyUi &ui, const CodeBlockInfoPtr &c) {
                 return HistoryActions::undoFromHistory(ui, &m_page, c, {});
             }},
            {"Undo of a creation", ButtonOption::created,
             [this](FakeApplyUi &ui, const CodeBlockInfoPtr &c) {
                 return HistoryActions::undoAllFromHistory(ui, &m_page, {c}, {});
             }},
            {"Difference Checker", ButtonOption::update,
             [this](FakeApplyUi &ui, const CodeBlockInfoPtr &c) {
                 return AnswerApplier::openDiffCheckerAndApply(ui, &m_page, *c);
             }},
        };
        for (const auto &[name, state, action] : actions) {
            FakeApplyUi ui;
            ui.diffCheckerResult = QStringLiteral("evil\n");
            auto change = std::make_shared<CodeBlockInfo>();
            change->filePath = path;
            change->buttonOption = state;
            // What the checks for a changed file expect to find, so only the path can stop the write.
            const QString current = QString::fromUtf8(before);
            const bool undoes = state == ButtonOption::updated ||
                                (state == ButtonOption::created && QByteArray(name).startsWith("Undo"));
            change->targetString = undoes ? current : QStringLiteral("evil\n");
            change->oldContent = undoes ? QStringLiteral("evil\n") : current;
            // A create over a file that exists becomes an update, so the only obstacle left is the
            // path.
            if (state == ButtonOption::create && planted)
                change->buttonOption = ButtonOption::update;
            change->diffInfo = computeDiffInfo(change->oldContent, change->targetString);
            finish(action(ui, change));
            // The real file keeps its bytes and still exists exactly when it was planted.
            QVERIFY2(readFile(real) == before && QFileInfo::exists(real) == planted, name);
            // An allowed path outside the projects asks exactly once (about deleting for an undo
            // of a creation, otherwise about saving), and the fake's default answer leaves the
            // file as it was.
            if (reason.isEmpty()) {
                QCOMPARE(ui.snackBars, QStringList());
                QVERIFY2(ui.questions.size() == 1, name);
                const bool deletes = QByteArray(name) == "Undo of a creation";
                QVERIFY2(ui.questions[0].endsWith(deletes ? QStringLiteral("Delete it anyway?")
                                                          : QStringLiteral("Save it anyway?")),
                         qPrintable(ui.questions[0]));
            } else {
                // A path that may never be written is refused without a question, with
                // PathGuard::visible(path) and the row's reason in one snack bar.
                QVERIFY2(ui.questions.isEmpty(), name);
                QCOMPARE(ui.snackBars,
                         QStringList{PathGuard::visible(path) + QStringLiteral(" cannot be written: ") + reason});
            }
        }
    }

    // A link planted after the permission was decided never takes a write, a new folder or a
    // delete outside what was allowed, whatever the way of writing and whenever it is planted:
    // the write is refused with its reason, and nothing is recorded as written.
    void plantedLinksNeverEscape_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("swap");
        QTest::addColumn<QString>("way");
        const QStringList existing = {QStringLiteral("Update"),
                                      QStringLiteral("Updated"),
                                      QStringLiteral("Save All"),
                                      QStringLiteral("Undo of an update"),
                                      QStringLiteral("Undo of a creation"),
                                      QStringLiteral("page Save"),
                                      QStringLiteral("Difference Checker")};
        const QStringList missing = {QStringLiteral("Create"), QStringLiteral("Save All"), QStringLiteral("page Save"),
                                     QStringLiteral("Difference Checker")};
        const QStringList swaps = {QStringLiteral("file"), QStringLiteral("parent folder"),
                                   QStringLiteral("new folder")};
        // Worked count: the file and parent-folder swaps each give 4 automatic rows plus 7 ways ×
        // 2 windows = 18 rows; the new-folder swap gives 4 + 4 × 2 = 12; 48 rows in all.
        for (const QString &swap : swaps) {
            for (const char *window : {"after the permission check", "during the history save ahead",
                                       "between two writes of a batch", "between judge and write"})
                QTest::addRow("automatic, %s, %s", window, qPrintable(swap)) << window << swap << "automatic";
            for (const QString &way : swap == QLatin1String("new folder") ? missing : existing) {
                for (const char *window : {"after the permission check", "between judge and write"})
                    QTest::addRow("%s, %s, %s", qPrintable(way), window, qPrintable(swap)) << window << swap << way;
            }
        }
    }
    void plantedLinksNeverEscape()
    {
        QFETCH(QString, window);
        QFETCH(QString, swap);
        QFETCH(QString, way);
        // "src" is the tab's allowed folder and in the workspace's project; "out" is in neither.
        const QString out = m_p + QStringLiteral("-out");
        for (const QString &file : {QStringLiteral("/t.txt"), QStringLiteral("/sub/t.txt")})
            QVERIFY(writeFile(out + file, "victim\n"));
        QVERIFY(QDir().mkpath(out + QStringLiteral("/mk")));
        // The files in src hold "mine", which the changes expect to find, so only the swap can
        // stop the write.
        QVERIFY(writeFile(at(QStringLiteral("src/t.txt")), "mine\n"));
        QVERIFY(writeFile(at(QStringLiteral("src/sub/t.txt")), "mine\n"));
        QString path, planted, linkTo;
        // The swap replaces the target itself, its parent folder, or the first of the new folders
        // a create would make.
        if (swap == QLatin1String("file")) {
            path = planted = at(QStringLiteral("src/t.txt"));
            linkTo = out + QStringLiteral("/t.txt");
        } else if (swap == QLatin1String("parent folder")) {
            path = at(QStringLiteral("src/sub/t.txt"));
            planted = at(QStringLiteral("src/sub"));
            linkTo = out + QStringLiteral("/sub");
        } else {
            path = at(QStringLiteral("src/new/deep/f.txt"));
            planted = at(QStringLiteral("src/new"));
            linkTo = out + QStringLiteral("/mk");
        }
        // Every byte under "-out" must be the same after the action.
        const QMap<QString, QByteArray> before = snapshotOf(out);
        bool swapped = false;
        // Runs at most once: it moves a folder aside or removes a file, then links the name to the
        // outside folder. swapped records that the link was made.
        const auto plant = [&] {
            if (swapped)
                return;
            if (QFileInfo(planted).isDir())
                QDir().rename(planted, planted + QStringLiteral(".moved"));
            else
                QFile::remove(planted);
            swapped = QFile::link(linkTo, planted);
        };
        if (window == QLatin1String("after the permission check") ||
            window == QLatin1String("between judge and write")) {
            // handedOver is the moment after the permission check, afterJudge the moment after a
            // path was judged; the hook acts only for this test's path.
            const auto moment = window.startsWith(QLatin1String("after")) ? FileOperations::Window::handedOver
                                                                          : FileOperations::Window::afterJudge;
            FileOperations::setHookForTesting([&, moment](FileOperations::Window now, const QString &written) {
                if (now == moment && written == path)
                    plant();
            });
        } else if (window == QLatin1String("during the history save ahead")) {
            // The writer runs for the history saved ahead of a write, so the link is planted
            // during that save and then the bytes are written as usual.
            ActionHistory::setWriterForTesting([&](const QString &file, const QByteArray &bytes, QString *) {
                plant();
                return writeFile(file, bytes);
            });
        }
        HookedUi ui;
        ui.confirmAnswer = true; // whatever is asked, the user goes on
        ui.diffCheckerResult = QStringLiteral("evil\n");
        // The link is planted once the first write of the batch has landed, before the second.
        if (window == QLatin1String("between two writes of a batch"))
            ui.onLanded = plant;

        // For the new-folder swap the file is missing, so the change is a pending create;
        // otherwise it is a pending update from "mine".
        const bool exists = swap != QLatin1String("new folder");
        auto change = std::make_shared<CodeBlockInfo>();
        change->filePath = path;
        change->entityPathExist = exists;
        change->targetString = QStringLiteral("evil\n");
        change->oldContent = exists ? QStringLiteral("mine\n") : QString();
        change->buttonOption = exists ? ButtonOption::update : ButtonOption::create;
        // For Updated and the undos the change is set as if it had been written: its target is
        // what the file holds now.
        if (way == QLatin1String("Updated") || way.startsWith(QLatin1String("Undo"))) {
            // As a write of it left the file: its target is what is there now.
            change->targetString = QStringLiteral("mine\n");
            change->oldContent = QStringLiteral("evil\n");
            change->buttonOption =
                way == QLatin1String("Undo of a creation") ? ButtonOption::created : ButtonOption::updated;
        }
        change->diffInfo = computeDiffInfo(change->oldContent, change->targetString);
        const ButtonOption state = change->buttonOption;

        // A second block for another file comes first, so the batch has two writes and the
        // "between two writes" window exists.
        if (way == QLatin1String("automatic")) {
            // Another file first, so that a batch has two writes.
            finish(AnswerApplier::autoApplyAnsweredBlocks(
                ui, tab(),
                answer({{at(QStringLiteral("src/first.txt")), QStringLiteral("first\n"), QString()},
                        {path, QStringLiteral("evil\n"), QString()}})));
        } else if (way == QLatin1String("page Save")) {
            finish(AnswerApplier::saveBlockFromPage(ui, tab(), {path, QStringLiteral("evil\n"), QString()}));
        } else if (way == QLatin1String("Difference Checker")) {
            finish(AnswerApplier::openDiffCheckerAndApply(ui, &m_page, *change));
        } else if (way == QLatin1String("Create")) {
            finish(HistoryActions::createFromHistory(ui, &m_page, change, {}));
        } else if (way == QLatin1String("Update") || way == QLatin1String("Updated")) {
            finish(HistoryActions::writeFromHistory(ui, &m_page, change, {}));
        } else if (way == QLatin1String("Save All")) {
            finish(HistoryActions::saveAllFromHistory(ui, &m_page, {change}, {}));
        } else {
            finish(HistoryActions::undoFromHistory(ui, &m_page, change, {}));
        }
        // The hook and the writer are static, so they are cleared before later tests run.
        FileOperations::setHookForTesting({});
        ActionHistory::setWriterForTesting(nullptr);

        // The plant must have happened; otherwise the row never reached its window and proved
        // nothing.
        QVERIFY(swapped);
        QCOMPARE(snapshotOf(out), before);
        // Removing a planted link at the name itself removes the link alone: that is no escape.
        if (way == QLatin1String("Undo of a creation") && swap == QLatin1String("file"))
            return;
        // In an automatic answer the refused change stays in its original pending state, with the
        // original old content and existence flag.
        if (way == QLatin1String("automatic")) {
            QCOMPARE(history().size(), 1);
            const CodeBlockInfo &recorded = *history()[0].codeBlockInfos.last();
            QCOMPARE(recorded.buttonOption, exists ? ButtonOption::update : ButtonOption::create);
            QCOMPARE(recorded.entityPathExist, exists);
            QCOMPARE(recorded.oldContent, exists ? QStringLiteral("mine\n") : QString());
        } else if (way == QLatin1String("page Save") || way == QLatin1String("Difference Checker")) {
            // The page's Save and the Difference Checker take their entry out again when the write
            // is refused.
            QVERIFY(history().isEmpty());
        } else {
            // A card keeps the state it had before the action.
            QCOMPARE(change->buttonOption, state);
        }
        // Every row must show this reason in some snack bar.
        const QString reason = QStringLiteral("the path changed after it was checked");
        QVERIFY2(std::any_of(ui.snackBars.begin(), ui.snackBars.end(),
                             [&reason](const QString &bar) { return bar.endsWith(reason); }),
                 qPrintable(ui.snackBars.join(QLatin1Char('|'))));
    }

    // Save All over several unsafe paths says so in one bar (a bar replaces the one before) and
    // still writes the safe ones.
    void saveAllTellsEveryRefusalAtOnce()
    {
        FakeApplyUi ui;
        QList<CodeBlockInfoPtr> changes;
        // The data-folder settings file, a relative path, a safe file in src, and a ".." path.
        const QStringList paths = {DataFolder::file(QStringLiteral("insert_setting.json")), QStringLiteral("rel.txt"),
                                   at(QStringLiteral("src/fine.txt")), at(QStringLiteral("A/../x.txt"))};
        for (const QString &path : paths) {
            auto change = std::make_shared<CodeBlockInfo>();
            change->filePath = path;
            change->targetString = QStringLiteral("evil\n");
            change->buttonOption = ButtonOption::create;
            changes.append(change);
        }
        const QByteArray settings = readFile(paths[0]);
        finish(HistoryActions::saveAllFromHistory(ui, &m_page, changes, {}));
        // One bar in which the paths are grouped by reason: one line for each reason, the paths
        // sharing a reason joined by ", ", and the lines separated by a newline.
        QCOMPARE(ui.snackBars,
                 QStringList{paths[0] +
                             QStringLiteral(" cannot be written: the path leads into the program's data "
                                            "folder\n") +
                             paths[1] + QStringLiteral(", ") + paths[3] +
                             QStringLiteral(" cannot be written: the path is not a plain absolute path")});
        // The settings file is untouched, while the safe file is written and its change becomes
        // created; the refused changes stay create.
        QCOMPARE(readFile(paths[0]), settings);
        QCOMPARE(readFile(paths[2]), QByteArray("evil\n"));
        QCOMPARE(changes[2]->buttonOption, ButtonOption::created);
        QCOMPARE(changes[0]->buttonOption, ButtonOption::create);
    }

    // Outside the projects, a confirmed card writes and records as usual.
    void historyCardOutsideTheProjectsWritesWhenConfirmed()
    {
        FakeApplyUi ui;
        ui.confirmAnswer = true;
        auto change = std::make_shared<CodeBlockInfo>();
        // A path under m_dir, outside the project, so creating it and undoing it each ask once.
        change->filePath = m_dir.filePath(QStringLiteral("confirmed/new.txt"));
        change->targetString = QStringLiteral("mine\n");
        change->buttonOption = ButtonOption::create;
        finish(HistoryActions::createFromHistory(ui, &m_page, change, {}));
        QCOMPARE(readFile(change->filePath), QByteArray("mine\n"));
        QCOMPARE(change->buttonOption, ButtonOption::created);
        finish(HistoryActions::undoFromHistory(ui, &m_page, change, {}));
        QVERIFY(!QFileInfo::exists(change->filePath));
        QCOMPARE(ui.questions.size(), 2);
    }

    // Several blocks of one answer for one file: Undo All leaves the file as it was before the
    // answer, removed when the answer created it.
    void undoAllUndoesEveryBlockOfAFile_data()
    {
        QTest::addColumn<int>("blocks");
        QTest::addColumn<QByteArray>("before"); // "-" for no file
        QTest::newRow("created, then updated") << 2 << QByteArray("-");
        QTest::newRow("created, then updated twice") << 3 << QByteArray("-");
        QTest::newRow("updated twice") << 2 << QByteArray("original\n");
    }
    void undoAllUndoesEveryBlockOfAFile()
    {
        QFETCH(int, blocks);
        QFETCH(QByteArray, before);
        FakeApplyUi ui;
        const QString path = at(QStringLiteral("src/twice.txt"));
        if (before != "-")
            QVERIFY(writeFile(path, before));
        QList<AnswerCodeBlock> answerBlocks;
        // Each block gives the same file a newer version, so the last block's text is what remains
        // on disk.
        for (int i = 1; i <= blocks; ++i)
            answerBlocks.append({path, QStringLiteral("version %1\n").arg(i), QString()});
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer(answerBlocks)));
        QCOMPARE(readFile(path), QStringLiteral("version %1\n").arg(blocks).toUtf8());
        QCOMPARE(history().size(), 1);
        QCOMPARE(history()[0].codeBlockInfos.size(), blocks);

        // Undo All undoes the blocks of the file together: the file returns to its state before
        // the answer (removed when the answer created it) without a question, and every change
        // goes back to pending.
        finish(HistoryActions::undoAllFromHistory(ui, &m_page, history()[0].codeBlockInfos, {}));
        QCOMPARE(QFileInfo::exists(path), before != "-");
        if (before != "-")
            QCOMPARE(readFile(path), before);
        QVERIFY(ui.questions.isEmpty());
        for (const CodeBlockInfoPtr &change : history()[0].codeBlockInfos)
            QVERIFY(change->buttonOption == ButtonOption::create || change->buttonOption == ButtonOption::update);
    }

    // Recording ahead costs few history saves: one for a small answer, as many as the batches,
    // which grow, for a large one; none more when every write went as recorded.
    void historySavesPerAnswer_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("saves");
        QTest::newRow("one file") << 1 << 1;
        QTest::newRow("a first batch") << 8 << 1;
        QTest::newRow("one more") << 9 << 2;
        // Worked example: batches double from 8, so 100 files go 8, 16, 32 and then the remaining
        // 44, which makes four saves; 9 files make 8 + 1, which is two saves.
        QTest::newRow("many") << 100 << 4; // 8, 16, 32, 44
    }
    void historySavesPerAnswer()
    {
        QFETCH(int, files);
        QFETCH(int, saves);
        FakeApplyUi ui;
        int written = 0;
        // Counts the history saves without writing anything.
        ActionHistory::setWriterForTesting([&written](const QString &, const QByteArray &, QString *) {
            ++written;
            return true;
        });
        QList<AnswerCodeBlock> blocks;
        for (int i = 0; i < files; ++i)
            blocks.append({at(QStringLiteral("src/s%1.txt").arg(i)), QStringLiteral("s\n"), QString()});
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer(blocks)));
        ActionHistory::setWriterForTesting(nullptr);
        QCOMPARE(written, saves);
        // One summary mark for each written file, and one panel refresh for the whole answer.
        QCOMPARE(ui.summaryMarks, files);
        QCOMPARE(ui.refreshes, 1);
    }

    // A history that cannot be saved is told once, with the system's reason, until a save works
    // again; an answer whose writes it cannot record writes nothing and stays pending.
    void failedHistorySaveIsToldOnce()
    {
        // A writer that always fails with the system's reason, as on a full disk.
        const auto full = [](const QString &, const QByteArray &, QString *error) {
            *error = QStringLiteral("Cannot write action_blocks_history.json: No space left on device");
            return false;
        };
        // Counts the dialogs about the history not being saved, or returns -1 if one of them lacks
        // the system's reason, so that the comparison with 1 fails.
        const auto toldCount = [](const FakeApplyUi &ui) {
            qsizetype n = 0;
            for (const FakeApplyUi::Dialog &dialog : ui.dialogs) {
                if (dialog.title == QStringLiteral("Action History Not Saved")) {
                    ++n;
                    if (!dialog.message.endsWith(QStringLiteral("No space left on device")))
                        return qsizetype(-1);
                }
            }
            return n;
        };
        FakeApplyUi ui;
        ActionHistory::setWriterForTesting(full);
        // Two answers in a row: each fails, writes nothing, and keeps its changes as pending
        // creates in memory.
        for (int i = 0; i < 2; ++i) {
            const QFuture<void> applied = AnswerApplier::autoApplyAnsweredBlocks(
                ui, tab(),
                answer({{at(QStringLiteral("src/a%1.txt").arg(i)), QStringLiteral("a\n"), QString()},
                        {at(QStringLiteral("src/b%1.txt").arg(i)), QStringLiteral("b\n"), QString()},
                        {at(QStringLiteral("src/c%1.txt").arg(i)), QStringLiteral("c\n"), QString()}}));
            QVERIFY(settle(applied));
            QVERIFY(!failureOf(applied).isEmpty());
            QVERIFY(!QFileInfo::exists(at(QStringLiteral("src/a%1.txt").arg(i))));
            for (const CodeBlockInfoPtr &change : history().last().codeBlockInfos)
                QCOMPARE(change->buttonOption, ButtonOption::create);
        }
        QCOMPARE(history().size(), 2);
        // Two failures are told in one dialog, and the panel is never refreshed.
        QCOMPARE(toldCount(ui), 1);
        QCOMPARE(ui.refreshes, 0);

        // A card's save fails the same way: still told only once.
        const QFuture<void> undone = HistoryActions::undoFromHistory(ui, &m_page, history()[0].codeBlockInfos[0], {});
        QVERIFY(settle(undone));
        QCOMPARE(toldCount(ui), 1);

        // Once a save has worked, the next failure is told again.
        ActionHistory::setWriterForTesting(nullptr);
        // A save that works resets the told state, so the next failure shows the dialog a second
        // time.
        finish(AnswerApplier::record(ui, ActionBlock{QString(), QString(), LocalTime::now(), {}}));
        ActionHistory::setWriterForTesting(full);
        QVERIFY(settle(AnswerApplier::record(ui, ActionBlock{QString(), QString(), LocalTime::now(), {}})));
        QCOMPARE(toldCount(ui), 2);
        ActionHistory::setWriterForTesting(nullptr);
    }

    // The history saved ahead of the second batch cannot be written: the answer stops before that
    // batch, whose changes stay pending (in memory and, once a save works, on disk), and the
    // user is told once why.
    void failedSaveAheadStopsTheAnswer()
    {
        int saves = 0;
        // Only the second history save fails; every other save writes the file.
        ActionHistory::setWriterForTesting([&saves](const QString &path, const QByteArray &bytes, QString *error) {
            if (++saves == 2) {
                *error = QStringLiteral("Cannot write action_blocks_history.json: No space left on device");
                return false;
            }
            return writeFile(path, bytes);
        });
        FakeApplyUi ui;
        QList<AnswerCodeBlock> blocks;
        for (int i = 0; i < 20; ++i)
            blocks.append({at(QStringLiteral("src/f%1.txt").arg(i)), QStringLiteral("f\n"), QString()});
        const QFuture<void> applied = AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer(blocks));
        QVERIFY(settle(applied));
        ActionHistory::setWriterForTesting(nullptr);

        QCOMPARE(history().size(), 1);
        const QList<CodeBlockInfoPtr> &changes = history()[0].codeBlockInfos;
        QCOMPARE(changes.size(), 20);
        const OrderedJson stored = storedHistory();
        // The first batch holds 8 files, so the failing save ahead of the second batch stops the
        // answer: files 0 to 7 are created, files 8 to 19 stay pending, in memory and on disk
        // alike.
        for (int i = 0; i < 20; ++i) {
            const bool firstBatch = i < 8;
            QCOMPARE(QFileInfo::exists(blocks[i].filePath), firstBatch);
            QCOMPARE(changes[i]->buttonOption, firstBatch ? ButtonOption::created : ButtonOption::create);
            QCOMPARE(changes[i]->entityPathExist, firstBatch);
            QCOMPARE(stored[0]["code_block_infos"][i]["button_option"], firstBatch ? "created" : "create");
        }
        // Eight summary marks for the eight written files, and one dialog that gives the system's
        // reason.
        QCOMPARE(ui.summaryMarks, 8);
        QCOMPARE(ui.dialogs.size(), 1);
        QCOMPARE(ui.dialogs[0].title, QStringLiteral("Action History Not Saved"));
        QVERIFY(ui.dialogs[0].message.endsWith(QStringLiteral("No space left on device")));
    }

    // A card action records what it will do before it writes: when that save fails, nothing is
    // written, the cards stay as they were, and the user is told once why.
    void failedSaveAheadStopsACardAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("Save All") << "Save All";
        QTest::newRow("Undo All") << "Undo All";
        QTest::newRow("Create") << "Create";
        QTest::newRow("Undo") << "Undo";
    }
    void failedSaveAheadStopsACardAction()
    {
        QFETCH(QString, action);
        const bool undoes = action.startsWith(QLatin1String("Undo"));
        QList<AnswerCodeBlock> blocks;
        for (int i = 0; i < 3; ++i)
            blocks.append({at(QStringLiteral("src/c%1.txt").arg(i)), QStringLiteral("answer\n"), QString()});
        // The first file exists, so its change is an update while the other two are creates.
        QVERIFY(writeFile(blocks[0].filePath, "before\n"));
        FakeApplyUi ui;
        // For Save All and Create auto-insert is switched off so the answer records pending
        // changes; the undo rows keep kSetId so the answer writes and gives them something to
        // undo.
        if (!undoes)
            InsertPermission::selectInsertPermission(m_permission, kSetId); // off: recorded pending
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer(blocks)));
        const QList<CodeBlockInfoPtr> changes = history()[0].codeBlockInfos;
        // Snapshot of src after the answer; a failed action must leave it unchanged.
        const QMap<QString, QByteArray> before = snapshotOf(at(QStringLiteral("src")));
        QList<ButtonOption> states;
        for (const CodeBlockInfoPtr &change : changes)
            states.append(change->buttonOption);

        ActionHistory::setWriterForTesting([](const QString &, const QByteArray &, QString *error) {
            *error = QStringLiteral("Cannot write action_blocks_history.json: No space left on device");
            return false;
        });
        // Runs the row's card action on the fake given. Create uses the second change, a pending
        // create; Undo uses the first, an updated file.
        const auto run = [&](FakeApplyUi &on, int *refreshed) {
            const auto refresh = [refreshed] { ++*refreshed; };
            if (action == QLatin1String("Save All"))
                return HistoryActions::saveAllFromHistory(on, &m_page, changes, refresh);
            if (action == QLatin1String("Undo All"))
                return HistoryActions::undoAllFromHistory(on, &m_page, changes, refresh);
            if (action == QLatin1String("Create"))
                return HistoryActions::createFromHistory(on, &m_page, changes[1], refresh);
            return HistoryActions::undoFromHistory(on, &m_page, changes[0], refresh);
        };
        FakeApplyUi failing;
        int refreshed = 0;
        // While the history cannot be saved, the action fails before any write: the disk and the
        // cards stay as they were, with one dialog, no summary mark and no refresh.
        const QFuture<void> stopped = run(failing, &refreshed);
        QVERIFY(settle(stopped));
        QVERIFY(!failureOf(stopped).isEmpty());
        QCOMPARE(snapshotOf(at(QStringLiteral("src"))), before);
        for (qsizetype i = 0; i < changes.size(); ++i)
            QCOMPARE(changes[i]->buttonOption, states[i]);
        QCOMPARE(failing.dialogs.size(), 1);
        QCOMPARE(failing.dialogs[0].title, QStringLiteral("Action History Not Saved"));
        QCOMPARE(failing.summaryMarks, 0);
        QCOMPARE(refreshed, 0);

        // Once the history can be saved, the same action goes through, and the disk agrees.
        ActionHistory::setWriterForTesting(nullptr);
        FakeApplyUi working;
        finish(run(working, &refreshed));
        QCOMPARE(refreshed, 1);
        QVERIFY(snapshotOf(at(QStringLiteral("src"))) != before);
        const OrderedJson stored = storedHistory();
        for (qsizetype i = 0; i < changes.size(); ++i)
            QCOMPARE(stored[0]["code_block_infos"][size_t(i)]["button_option"],
                     buttonOptionName(changes[i]->buttonOption).toStdString());
        QVERIFY(working.dialogs.isEmpty() && working.questions.isEmpty());
    }

    // The page's Save and the Difference Checker record their entry before they write: when the
    // write lands the history on disk already knows of it, and when that save fails nothing is
    // written and nothing stays recorded.
    void singleWritesAreRecordedAhead_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("page Save") << "page Save";
        QTest::newRow("Difference Checker") << "Difference Checker";
    }
    void singleWritesAreRecordedAhead()
    {
        QFETCH(QString, way);
        const QString path = at(QStringLiteral("other.txt"));
        // Writes other.txt either through the page's Save or through the Difference Checker on an
        // update built by hand.
        const auto write = [&](FakeApplyUi &ui) {
            ui.diffCheckerResult = QStringLiteral("new other\n");
            if (way == QLatin1String("page Save"))
                return AnswerApplier::saveBlockFromPage(ui, tab(), {path, QStringLiteral("new other\n"), QString()});
            auto change = std::make_shared<CodeBlockInfo>();
            change->filePath = path;
            change->targetString = QStringLiteral("new other\n");
            change->oldContent = QStringLiteral("old other\n");
            change->buttonOption = ButtonOption::update;
            return AnswerApplier::openDiffCheckerAndApply(ui, &m_page, *change);
        };

        ActionHistory::setWriterForTesting([](const QString &, const QByteArray &, QString *error) {
            *error = QStringLiteral("Cannot write action_blocks_history.json: No space left on device");
            return false;
        });
        FakeApplyUi failing;
        const QFuture<void> stopped = write(failing);
        QVERIFY(settle(stopped));
        ActionHistory::setWriterForTesting(nullptr);
        // The failed save ahead writes nothing, leaves nothing in history, and is told in one
        // dialog.
        QCOMPARE(readFile(path), QByteArray("old other\n"));
        QVERIFY(history().isEmpty());
        QCOMPARE(failing.dialogs.size(), 1);
        QCOMPARE(failing.summaryMarks, 0);

        OrderedJson atTheWrite;
        // beforeJudge comes before the path is judged and written, so storedHistory() read there
        // shows what the disk knew at the write.
        FileOperations::setHookForTesting([&](FileOperations::Window window, const QString &written) {
            if (window == FileOperations::Window::beforeJudge && written == path)
                atTheWrite = storedHistory();
        });
        FakeApplyUi ui;
        finish(write(ui));
        FileOperations::setHookForTesting({});
        QCOMPARE(readFile(path), QByteArray("new other\n"));
        // At that moment the file on disk already held the entry, marked updated and holding the
        // old text.
        QCOMPARE(atTheWrite.size(), size_t(1));
        QCOMPARE(atTheWrite[0]["code_block_infos"][0]["button_option"], "updated");
        QCOMPARE(atTheWrite[0]["code_block_infos"][0]["old_content"], "old other\n");
        QCOMPARE(history().size(), 1);
        QCOMPARE(ui.refreshes, 1);

        // A write that fails takes its entry out again.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path));
        FakeApplyUi folder;
        // The folder differs from what the change expects, so the Difference Checker asks first
        // and the fake agrees.
        folder.confirmAnswer = true; // the Difference Checker asks about the changed path
        finish(write(folder));
        QCOMPARE(history().size(), 1);
        QCOMPARE(storedHistory().size(), size_t(1));
        QCOMPARE(folder.snackBars.size(), 1);
    }

    // A process killed while it applies a large answer, or while a card's Save All or Undo All
    // runs: after a restart the cards and the disk agree, or the next action mends the difference
    // without a question. Never is a file changed that its card does not know of: after an answer
    // or Save All every file changed is recorded as written; after Undo All every file given back
    // is recorded as undone.
    void killedMidActionLeavesCardsAndDiskAgreeing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("landed");   // writes seen before the kill
        QTest::addColumn<bool>("stalled"); // the next write hangs: its step is recorded, not done
        QTest::newRow("answer, after the first write") << "answer" << 1 << false;
        QTest::newRow("answer, a few batches in") << "answer" << 20 << false;
        QTest::newRow("answer, deep in a large batch") << "answer" << 150 << false;
        QTest::newRow("answer, inside a batch recorded ahead") << "answer" << 3 << true;
        QTest::newRow("Save All, a few writes in") << "Save All" << 5 << false;
        QTest::newRow("Save All, deep in") << "Save All" << 150 << false;
        QTest::newRow("Save All, a write recorded ahead hangs") << "Save All" << 3 << true;
        QTest::newRow("Undo All, a few undone") << "Undo All" << 5 << false;
        QTest::newRow("Undo All, deep in") << "Undo All" << 150 << false;
        QTest::newRow("Undo All, an undo recorded ahead hangs") << "Undo All" << 3 << true;
    }
    void killedMidActionLeavesCardsAndDiskAgreeing()
    {
        QFETCH(QString, action);
        QFETCH(int, landed);
        QFETCH(bool, stalled);
        const QString folder = at(QStringLiteral("big"));
        QList<QByteArray> original;
        // Even-numbered files hold "old i" and odd-numbered ones are missing, so the answer
        // updates 250 files and creates 250.
        for (int i = 0; i < kChildFiles; ++i) {
            // Every other file exists: the answer updates half of them and creates the rest.
            original.append(i % 2 ? QByteArray() : QByteArray("old ") + QByteArray::number(i) + '\n');
            if (!original.last().isEmpty())
                QVERIFY(writeFile(childFile(folder, i), original.last()));
        }
        // The card the child acts on: pending for Save All, written for Undo All.
        if (action != QLatin1String("answer")) {
            FakeApplyUi ui;
            if (action == QLatin1String("Save All"))
                InsertPermission::selectInsertPermission(m_permission, kSetId); // off
            else
                InsertPermission::selectInsertPermission(m_permission, InsertSettings::aiProvidedPathId);
            finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer(childBlocks(folder))));
            QCOMPARE(history().size(), 1);
        }
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        // Child arguments: the folder, the write after which to hang (-1 for none), the action,
        // and the project folder.
        child.setArguments(
            {QStringLiteral("--apply-child"), folder, QString::number(stalled ? landed : -1), action, m_p});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForStarted());
        int seen = 0;
        // A card's child says each write as it starts: one more line means `landed` are done.
        const int awaited = action != QLatin1String("answer") ? landed + 1 : landed;
        // Polls every 50 ms and counts the child's lines until enough are seen or the child ends
        // by itself.
        while (seen < awaited && child.state() == QProcess::Running) {
            child.waitForReadyRead(50);
            seen += int(child.readAllStandardOutput().count('\n'));
        }
        QVERIFY2(seen >= awaited, "the child ended before the kill");
        // QProcess::kill sends SIGKILL on Unix, so the child cannot tidy up, and its exit counts
        // as a crash.
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        // Reloading from disk shows what the history file held at the kill.
        ActionHistory::resetForTesting();
        finish(ActionHistory::loadActionHistory());
        QCOMPARE(history().size(), 1);
        const QList<CodeBlockInfoPtr> &changes = history()[0].codeBlockInfos;
        QCOMPARE(changes.size(), kChildFiles);
        const auto isWritten = [](const CodeBlockInfoPtr &change) {
            return change->buttonOption == ButtonOption::created || change->buttonOption == ButtonOption::updated;
        };
        int changed = 0;
        int cardsWritten = 0;
        for (int i = 0; i < kChildFiles; ++i) {
            const CodeBlockInfoPtr &change = changes[i];
            QCOMPARE(change->filePath, childFile(folder, i));
            cardsWritten += isWritten(change) ? 1 : 0;
            const QString path = childFile(folder, i);
            const bool there = QFileInfo::exists(path);
            const QByteArray now = there ? readFile(path) : QByteArray();
            // Because == binds tighter than &&, a file is as before only when it exists exactly
            // when it existed and holds the same bytes.
            const bool asBefore = there == !original[i].isEmpty() && now == original[i];
            if (!asBefore) {
                ++changed;
                // A changed file never holds anything but its change's target.
                QCOMPARE(now, change->targetString.toString().toUtf8()); // nothing else ever lands
            }
            // After Undo All every file found as before must be recorded as not written; after an
            // answer or Save All every changed file must be recorded as written.
            if (action == QLatin1String("Undo All")) {
                QVERIFY2(!asBefore || !isWritten(change), qPrintable(path));
            } else {
                QVERIFY2(asBefore || isWritten(change), qPrintable(path));
            }
        }
        if (action == QLatin1String("Undo All")) {
            // Worked example: if 320 files still hold their targets, 180 were undone; that number
            // must be at least the landed count and below 500.
            const int undone = kChildFiles - changed;
            QVERIFY(undone >= landed && undone < kChildFiles);
            // A hung write or undo was recorded ahead, so more cards show the new state than the
            // disk does.
            if (stalled)
                QVERIFY(kChildFiles - cardsWritten > undone); // undos recorded ahead that never happened
        } else {
            QVERIFY(changed >= landed && changed < kChildFiles);
            if (stalled)
                QVERIFY(cardsWritten > changed); // writes recorded ahead that never happened
        }
        // The start checks the answer or the card action a kill cut short: every card says what its
        // file holds, the history on disk says the same, and the user is told once.
        QList<ButtonOption> recorded;
        for (const CodeBlockInfoPtr &change : changes)
            recorded.append(change->buttonOption);
        FakeApplyUi start;
        // The start sets every card by what its file holds. Only if that changes a card does one
        // dialog appear, the marker file of unfinished actions is removed, and the history on disk
        // agrees with memory.
        finish(HistoryActions::settleUnfinishedAtStart(start));
        bool setRight = false;
        for (int i = 0; i < kChildFiles; ++i) {
            const QString path = childFile(folder, i);
            const bool holds = QFileInfo::exists(path) && readFile(path) == changes[i]->targetString.toString().toUtf8();
            QVERIFY2(isWritten(changes[i]) == holds, qPrintable(path));
            // A file existed either because it holds its target or because it existed before the
            // answer.
            QCOMPARE(changes[i]->entityPathExist, holds || !original[i].isEmpty());
            setRight = setRight || changes[i]->buttonOption != recorded[i];
        }
        QVERIFY(setRight || !stalled);
        QCOMPARE(start.dialogs.size(), setRight ? 1 : 0);
        QVERIFY(!QFileInfo::exists(dataPath(QStringLiteral("action_blocks_unfinished.json"))));
        const OrderedJson stored = storedHistory()[0]["code_block_infos"];
        for (int i = 0; i < kChildFiles; ++i)
            QCOMPARE(qstr(stored[size_t(i)]["button_option"].get<std::string>()),
                     buttonOptionName(changes[i]->buttonOption));

        FakeApplyUi ui;
        // After Undo All was cut short, Save All writes only the files that were undone: 500 minus
        // those still written, as the summary marks show. Every old content keeps the original
        // text.
        if (action == QLatin1String("Undo All")) {
            // Save All finishes the job: the files still written are settled without a write.
            finish(HistoryActions::saveAllFromHistory(ui, &m_page, changes, {}));
            QCOMPARE(ui.summaryMarks, kChildFiles - changed);
            for (int i = 0; i < kChildFiles; ++i) {
                QCOMPARE(readFile(childFile(folder, i)), changes[i]->targetString.toString().toUtf8());
                QVERIFY(isWritten(changes[i]));
                QCOMPARE(changes[i]->oldContent.toString().toUtf8(), original[i]);
            }
        } else {
            // Undo All gives every file back; those recorded ahead but never written without a write.
            finish(HistoryActions::undoAllFromHistory(ui, &m_page, changes, {}));
            for (int i = 0; i < kChildFiles; ++i) {
                const QString path = childFile(folder, i);
                QCOMPARE(QFileInfo::exists(path), !original[i].isEmpty());
                QCOMPARE(readFile(path), original[i]);
                QVERIFY(!isWritten(changes[i]));
            }
        }
        // The finishing action needs no question, snack bar or dialog.
        QCOMPARE(ui.questions, QStringList());
        QCOMPARE(ui.snackBars, QStringList());
        QVERIFY(ui.dialogs.isEmpty());
    }

    // Each card action killed between its record and its write: the next start finds its entry
    // named as unfinished, sets every card of it by what its file holds (here: as before the
    // action), and says once which files it found so.
    void cardActionKilledBeforeItsWrite_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("notDone"); // the files whose cards the start sets right
        // Save All and Undo All leave every file's card recorded ahead. A row's Create or the undo
        // that deletes acts on the second file (created); Update and Undo act on the first
        // (updated).
        QTest::newRow("Save All") << "Save All" << QList<int>{0, 1, 2, 3};
        QTest::newRow("Undo All") << "Undo All" << QList<int>{0, 1, 2, 3};
        QTest::newRow("a row's Create") << "Create" << QList<int>{1};
        QTest::newRow("a row's Update") << "Update" << QList<int>{0};
        QTest::newRow("a row's Undo") << "Undo" << QList<int>{0};
        QTest::newRow("a row's Undo that deletes") << "Delete" << QList<int>{1};
    }
    void cardActionKilledBeforeItsWrite()
    {
        QFETCH(QString, action);
        QFETCH(QList<int>, notDone);
        const QString folder = at(QStringLiteral("killed"));
        QList<AnswerCodeBlock> blocks;
        QMap<QString, QByteArray> before;
        for (int i = 0; i < 4; ++i) {
            const QString path = childFile(folder, i);
            // Even files exist before the answer and are updated; odd files are created.
            if (i % 2 == 0) { // updated, the others created
                QVERIFY(writeFile(path, "old " + QByteArray::number(i) + '\n'));
                before.insert(path, readFile(path));
            }
            blocks.append({path, QStringLiteral("new %1\n").arg(i), QString()});
        }
        const bool undoes =
            action == QLatin1String("Undo All") || action == QLatin1String("Undo") || action == QLatin1String("Delete");
        // The undo rows need written changes, so the tab uses answer-provided paths. The others
        // need pending changes, so kSetId is selected again, which switches auto-insert off.
        InsertPermission::selectInsertPermission(m_permission, undoes ? InsertSettings::aiProvidedPathId : kSetId);
        FakeApplyUi ui;
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer(blocks)));
        QList<ButtonOption> states;
        for (const CodeBlockInfoPtr &change : history()[0].codeBlockInfos)
            states.append(change->buttonOption);
        const QMap<QString, QByteArray> disk = snapshotOf(folder);

        // The child stops at its first write, after the history recorded the action ahead of it.
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        // Hangs at the first write, so the child is killed with the action recorded ahead but
        // nothing done.
        child.setArguments({QStringLiteral("--apply-child"), folder, QStringLiteral("0"), action, m_p});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        QVERIFY(child.waitForStarted());
        // A card's child prints a line as each write starts, so the first line means the first
        // write was reached.
        QVERIFY(child.waitForReadyRead(30000));
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(snapshotOf(folder), disk);

        // Reloaded from disk, the named cards already show the action's states, recorded ahead of
        // a write that never happened.
        ActionHistory::resetForTesting();
        finish(ActionHistory::loadActionHistory());
        const QList<CodeBlockInfoPtr> &changes = history()[0].codeBlockInfos;
        for (int i : notDone)
            QVERIFY2(changes[i]->buttonOption != states[i], "the kill left the record ahead of its write");
        FakeApplyUi start;
        finish(HistoryActions::settleUnfinishedAtStart(start));
        QStringList named;
        for (int i : notDone)
            named.append(childFile(folder, i));
        // The start sets every card back to its state before the action and existence back to what
        // the disk shows.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(changes[i]->buttonOption, states[i]);
            QCOMPARE(changes[i]->entityPathExist, QFileInfo::exists(childFile(folder, i)));
        }
        // One dialog with this title and fixed text, followed by the paths of the named files
        // joined by ", ".
        QCOMPARE(start.dialogs.size(), 1);
        QCOMPARE(start.dialogs[0].title, QStringLiteral("Unfinished Changes"));
        QCOMPARE(start.dialogs[0].message, QStringLiteral("Tavrelune was stopped before these changes were done. Their "
                                                          "history cards now say what each file holds: ") +
                                               named.join(QStringLiteral(", ")));
        QVERIFY(!QFileInfo::exists(dataPath(QStringLiteral("action_blocks_unfinished.json"))));
        const OrderedJson stored = storedHistory()[0]["code_block_infos"];
        for (int i = 0; i < 4; ++i)
            QCOMPARE(qstr(stored[size_t(i)]["button_option"].get<std::string>()), buttonOptionName(states[i]));
        // Told once: the next start finds nothing named.
        FakeApplyUi again;
        finish(HistoryActions::settleUnfinishedAtStart(again));
        QVERIFY(again.dialogs.isEmpty());
    }

    // A card's action over many files outside the projects asks once for all of them, naming how
    // many and where. Cancel leaves every file and the card as they were, and says so; a second
    // click while the action runs starts nothing.
    void cardActionOutsideTheProjectsAsksOnce()
    {
        // Two folders outside the project: a holds two existing files, and b gets one new file.
        const QString a = m_p + QStringLiteral("-out/a");
        const QString b = m_p + QStringLiteral("-out/b");
        QList<AnswerCodeBlock> blocks;
        for (const QString &path : QStringList{a + QStringLiteral("/one.txt"), a + QStringLiteral("/two.txt")}) {
            QVERIFY(writeFile(path, "mine\n"));
            blocks.append({path, QStringLiteral("answer\n"), QString()});
        }
        blocks.append({b + QStringLiteral("/three.txt"), QStringLiteral("answer\n"), QString()});
        // With answer-provided paths the answer writes all three files without a question;
        // questions come only from card actions.
        InsertPermission::selectInsertPermission(m_permission, InsertSettings::aiProvidedPathId);
        FakeApplyUi ui;
        finish(AnswerApplier::autoApplyAnsweredBlocks(ui, tab(), answer(blocks)));
        QVERIFY(ui.questions.isEmpty());
        const QList<CodeBlockInfoPtr> changes = history()[0].codeBlockInfos;
        const QMap<QString, QByteArray> written = snapshotOf(m_p + QStringLiteral("-out"));
        const QByteArray stored = readFile(ActionHistory::actionHistoryFile());
        int refreshed = 0;
        const auto refresh = [&refreshed] { ++refreshed; };

        // The question waits for the user; meanwhile a second click on the card starts nothing.
        HeldQuestionUi cancel;
        // The first Undo All waits on its question; the second click settles at once without
        // asking or starting anything.
        const QFuture<void> first = HistoryActions::undoAllFromHistory(cancel, &m_page, changes, refresh);
        QTRY_COMPARE(cancel.questions.size(), 1);
        finish(HistoryActions::undoAllFromHistory(cancel, &m_page, changes, refresh));
        cancel.answer(false);
        finish(first);
        // Undone last first: the file of b, then those of a.
        QCOMPARE(cancel.questions,
                 QStringList{QStringLiteral("3 files are outside the project folders of the active workspace, in ") +
                             b + QStringLiteral(", ") + a +
                             QStringLiteral(". 1 of them will be deleted. Save and delete them anyway?")});
        // Cancel changes no file, no card and no byte of the history file, calls no refresh, and
        // says so in a snack bar.
        QCOMPARE(cancel.snackBars, QStringList{QStringLiteral("Cancelled: no file was changed.")});
        QCOMPARE(snapshotOf(m_p + QStringLiteral("-out")), written);
        for (const CodeBlockInfoPtr &change : changes)
            QVERIFY(change->buttonOption == ButtonOption::updated || change->buttonOption == ButtonOption::created);
        QCOMPARE(readFile(ActionHistory::actionHistoryFile()), stored);
        QCOMPARE(refreshed, 0);

        FakeApplyUi yes;
        yes.confirmAnswer = true;
        // Agreed, Undo All asks once and restores a and deletes b's file; then Save All asks once
        // more, with the wording that has no deletion, and brings back the state after the answer.
        finish(HistoryActions::undoAllFromHistory(yes, &m_page, changes, refresh));
        QCOMPARE(yes.questions.size(), 1);
        QCOMPARE(readFile(a + QStringLiteral("/one.txt")), QByteArray("mine\n"));
        QVERIFY(!QFileInfo::exists(b + QStringLiteral("/three.txt")));
        finish(HistoryActions::saveAllFromHistory(yes, &m_page, changes, refresh));
        QCOMPARE(yes.questions.size(), 2);
        QVERIFY(yes.questions[1].endsWith(QStringLiteral(". Save them anyway?")));
        QCOMPARE(snapshotOf(m_p + QStringLiteral("-out")), written);
        QCOMPARE(refreshed, 2);
    }

public:
    // Number of files in the answer that the kill tests apply in the child process.
    static constexpr int kChildFiles = 500;
    // Path of the i-th child file, for example childFile(folder, 7) is folder + "/f7.txt".
    static QString childFile(const QString &folder, int i)
    {
        return folder + QStringLiteral("/f") + QString::number(i) + QStringLiteral(".txt");
    }
    // One block for each child file. Its text is "new i " repeated 40 times plus a line break, so
    // every target differs from the file's "old i" text.
    static QList<AnswerCodeBlock> childBlocks(const QString &folder)
    {
        QList<AnswerCodeBlock> blocks;
        for (int i = 0; i < kChildFiles; ++i)
            blocks.append(
                {childFile(folder, i), QStringLiteral("new %1 ").arg(i).repeated(40) + QLatin1Char('\n'), QString()});
        return blocks;
    }
};

namespace {

// Says each landed write on stdout, so the test knows when to kill.
class LandingUi : public FakeApplyUi
{
public:
    // Off for card actions: their writes are announced by the FileOperations hook in applyInChild
    // instead.
    bool says = true;
    // Prints one line for each landed write and flushes it at once, so the parent sees it before
    // any kill. It does not call the base fake's method.
    void markSummaryPanelUpdated() override
    {
        if (!says)
            return;
        std::fputs("landed\n", stdout);
        std::fflush(stdout);
    }
};

// The child of the kill test: applies one large answer into `folder` with the test's HOME, or runs
// Save All or Undo All on the one card of the history there.
int applyInChild(int argc, char **argv)
{
    // The child builds its own application object; main() dispatches here before creating one.
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    // A negative value means no write hangs.
    const int stallAfter = argc > 3 ? std::atoi(argv[3]) : -1;
    const QString action = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QStringLiteral("answer");
    const bool card = action != QLatin1String("answer");
    // Hangs the write after `stallAfter` writes, so the kill finds it recorded but not done. A
    // card's writes and deletes are each said as they start: the ones before have landed.
    std::atomic<int> writes = 0;
    // The hook is needed to hang a write, and for a card action to print a line at the start of
    // each write.
    if (stallAfter >= 0 || card) {
        FileOperations::setHookForTesting([&writes, stallAfter, card](FileOperations::Window window, const QString &) {
            if (window != FileOperations::Window::beforeJudge)
                return;
            if (card) {
                std::fputs("landed\n", stdout);
                std::fflush(stdout);
            }
            // The first stallAfter writes pass; the next one sleeps for an hour, so the parent's
            // kill finds its step recorded but not done.
            if (stallAfter >= 0 && writes++ >= stallAfter)
                QThread::sleep(3600);
        });
    }
    // Signed in, the settings and the history are loaded from the data folder the parent prepared,
    // before any action starts.
    setSignInStatus(201);
    settle(InsertSettingsStore::loadInsertSettings());
    settle(ActionHistory::loadActionHistory());
    QObject page;
    QFuture<void> done;
    TabInsertPermission permission; // registered while the answer is applied
    LandingUi ui;
    ui.says = !card;
    if (card) {
        // The project comes from the fifth argument, so the card's files inside it are not asked
        // about.
        auto workspace = std::make_shared<Workspace>();
        workspace->userCurrentlyUsingThisOne = true;
        workspace->importedProjectFolderPaths = {QString::fromLocal8Bit(argv[5])};
        WorkspaceStore::userWorkspaces() = {workspace};
        // The first entry's changes. value() yields an empty entry or a null pointer when the
        // index is missing.
        const QList<CodeBlockInfoPtr> changes = ActionHistory::actionBlocksHistory().value(0).codeBlockInfos;
        // A row's action takes the first file (updated by the answer) or the second (created).
        if (action == QLatin1String("Save All"))
            done = HistoryActions::saveAllFromHistory(ui, &page, changes, {});
        else if (action == QLatin1String("Undo All"))
            done = HistoryActions::undoAllFromHistory(ui, &page, changes, {});
        else if (action == QLatin1String("Create"))
            done = HistoryActions::createFromHistory(ui, &page, changes.value(1), {});
        else if (action == QLatin1String("Update"))
            done = HistoryActions::writeFromHistory(ui, &page, changes.value(0), {});
        else
            done =
                HistoryActions::undoFromHistory(ui, &page, changes.value(action == QLatin1String("Undo") ? 0 : 1), {});
    } else {
        // The answer branch writes with answer-provided paths, so every child file is accepted.
        InsertPermission::initInsertPermission(permission, kTab);
        InsertPermission::selectInsertPermission(permission, InsertSettings::aiProvidedPathId);
        done = AnswerApplier::autoApplyAnsweredBlocks(
            ui, AnswerTab{kTab, QStringLiteral("https://chat.example/c/1"), QStringLiteral("many"), &page},
            AnswerEvent{AnsweringStatus::answered, QString(), TestAnswerApplier::childBlocks(folder)});
    }
    // Runs the event loop in 10 ms slices until the action settles or the parent kills the
    // process.
    while (!done.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The kill tests start this executable with --apply-child and a folder; such a run applies or
    // acts and never reaches QtTest.
    if (argc > 2 && qstrcmp(argv[1], "--apply-child") == 0)
        return applyInChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestAnswerApplier test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_answerapplier.moc"
