/*
 * Tests ContentSender, which turns paths, clipboard text and selections into scripts evaluated in
 * the chat tab. A FakeScriptTarget records each evaluation with the hand-over's wrapping removed,
 * a FakeClipboard supplies the text a request reads, and a FakeRunner on the NativeChannel records
 * restoreClipboard calls. run starts one request and waits for its finished callback, and the
 * recorded scripts are then compared with scripts built through ContentTexts, so every expectation
 * uses the sender's own block and paste format. One test reruns this executable as a child under a
 * memory cap; main routes "--capped FOLDER" to cappedChild before any test runs.
 */
#include "FakeRunner.h"
#include "FakeScriptTarget.h"
#include "TestSupport.h"
#include "common/AppConfig.h"
#include "send/ContentSender.h"
#include "send/ContentTexts.h"
#include "send/FolderStructure.h"
#include "send/NativeRequestChannel.h"
#include "send/PageTextLimit.h"
#include "send/PasteHandOver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Which sender a row runs.
enum Request {
    // Stored as int in the data tables and cast back with Request(request) in each test.
    contentRequest,
    pathRequest,
    structureRequest,
    snippetRequest,
    sendAll,
    sendSelectedAndAll,
    sendScrollToFile,
    sendNone,
    folderMenu
};

namespace {
// This executable doubles as a child whose memory is capped: "--capped FOLDER" sends FOLDER from
// the menu and its files "big" and "mid" whole, prints what the user was told and how many
// evaluations reached the page, and leaves normally. A crash or a send that never ends is the fault.
int cappedChild(const QString &folder)
{
    // pages is the first field of /proc/self/statm, the process's total size counted in pages.
    long pages = 0;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (statm.open(QIODevice::ReadOnly))
        pages = statm.readAll().split(' ').value(0).toLong();
    // The cap is the address space already in use plus 1 GiB; for a child using 2 GiB it is 3 GiB,
    // below the 5 GiB "big" file, so any attempt to read big whole would fail its allocation.
    const rlim_t cap = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 30);
    const struct rlimit limit
    {
        cap, cap
    };
    // Exit code 3 means the cap could not be set; the parent's exitCode check reports it together
    // with the output.
    if (pages <= 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        return 3;
    AppConfig::setOverride(QStringLiteral("instructionLabel"), QStringLiteral("LBL"));
    NativeChannel channel;
    // Counts what reaches the page and keeps none of it.
    class CountingTab : public FakeScriptTarget
    {
    public:
        // Appends an empty string instead of the script, so the pieces of the 400 MiB file are not
        // held a second time in capped memory; only their count is printed.
        void evaluateInTabThen(int, const QString &, std::function<void(bool)> taken) override
        {
            scripts.append(QString());
            taken(true);
        }
    } tab;
    FakeClipboard clipboard;
    ContentSender sender(tab, clipboard, channel.app());
    QStringList told;
    QObject::connect(&sender, &ContentSender::sendFailed, [&told](const QString &message) { told.append(message); });
    int done = 0;
    // All three sends start at once, each counting into done; the loop runs events until all have
    // finished or 60 s have passed.
    sender.sendFolderFilesToChat(folder, [&done] { ++done; });
    sender.sendAllForFile(folder + QStringLiteral("/big"), [&done] { ++done; });
    sender.sendAllForFile(folder + QStringLiteral("/mid"), [&done] { ++done; });
    QDeadlineTimer deadline(60000);
    while (done < 3 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // The parent reads these lines in order: the messages as they were emitted, then "pastes N".
    QTextStream out(stdout);
    for (const QString &message : told)
        out << message << Qt::endl;
    out << "pastes " << tab.scripts.size() << Qt::endl;
    // 4 means at least one send never finished before the deadline.
    return done == 3 ? 0 : 4;
}
} // namespace

class TestContentSender : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    NativeChannel m_channel;
    FakeScriptTarget m_activeTab;
    FakeClipboard m_clipboardText;
    // Declared after the tab, the clipboard and the channel it takes by reference, so those are
    // built first.
    ContentSender m_sender{m_activeTab, m_clipboardText, m_channel.app()};
    // These point at the sender's own tab and clipboard, so setting m_target->refuse or
    // m_clipboard->value changes what m_sender sees.
    FakeScriptTarget *m_target = &m_activeTab;
    FakeClipboard *m_clipboard = &m_clipboardText;

    QString path(const QString &name) const { return m_tmp.filePath(name); }
    QString block(const QString &name, const QString &content) const
    {
        // "LBL" matches the instructionLabel override set in initTestCase, so these blocks equal
        // the sender's.
        return ContentTexts::fileBlock(path(name), content, QStringLiteral("LBL"));
    }
    static QString paste(const QString &text, bool appendToEnd)
    {
        // Builds the exact script the sender would produce, with the text as a JSON string literal
        // and appendToEnd passed through.
        return ContentTexts::pasteScript(ContentTexts::jsonStringLiteral(text), appendToEnd);
    }

    // Runs one request to its end.
    void run(Request request, const QString &argument)
    {
        // done is set only by the finished callback; the QTRY_VERIFY below runs the event loop
        // until then, so queued clipboard reads and page calls all complete before the caller
        // checks anything.
        bool done = false;
        auto finished = [&done] { done = true; };
        switch (request) {
        case contentRequest:
            m_sender.handleEntityContentRequest(finished);
            break;
        case pathRequest:
            m_sender.handleEntityPathRequest(finished);
            break;
        case structureRequest:
            m_sender.handleFolderStructureRequest(finished);
            break;
        case snippetRequest:
            m_sender.handleSnippetsRequest(finished);
            break;
        case sendAll:
            m_sender.sendAllForFile(argument, finished);
            break;
        case sendSelectedAndAll:
            m_sender.sendSelectedAndAllForFile(argument, finished);
            break;
        case sendScrollToFile:
            m_sender.sendFileToChat(argument, PressedShortCutKeyPurpose::scrollToFile, finished);
            break;
        case sendNone:
            m_sender.sendFileToChat(argument, PressedShortCutKeyPurpose::none, finished);
            break;
        case folderMenu:
            m_sender.sendFolderFilesToChat(argument, finished);
            break;
        }
        QTRY_VERIFY(done);
    }

private slots:
    void initTestCase()
    {
        AppConfig::setOverride(QStringLiteral("instructionLabel"), QStringLiteral("LBL"));
        QVERIFY(TestSupport::writeFile(path("a.txt"), "alpha"));
        // A quote and a backslash in the name and a quote in the content check the escaping into
        // the JSON literal.
        QVERIFY(TestSupport::writeFile(path("q\"b\\.txt"), "be\"ta"));
        QVERIFY(TestSupport::writeFile(path("d/x.txt"), "ex"));
        // A lone lead byte with nothing after it is an unfinished UTF-8 sequence, so bad.txt is
        // not UTF-8 text.
        QVERIFY(TestSupport::writeFile(path("d/bad.txt"), "\xc3"));
        QVERIFY(QDir().mkpath(path("empty")));
        NativeRequestChannel::resetForTesting();
    }

    void requests_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QVariant>("clipboard"); // null: no text on the clipboard
        QTest::addColumn<QStringList>("scripts");

        const QString a = path("a.txt"), b = path("q\"b\\.txt"), d = path("d");
        // Blanks around the paths and empty lines between them are dropped; both files go in one
        // paste with appendToEnd true.
        QTest::newRow("two files among blank lines")
            << int(contentRequest) << QString() << QVariant(QStringLiteral("  ") + a + "\r\n\r\n   \r\n" + b + "\r\n")
            << QStringList{paste(block("a.txt", "alpha") + block("q\"b\\.txt", "be\"ta"), true)};
        // The folder's files are pasted first, on their own with appendToEnd false, then the file
        // with true; the missing path adds nothing.
        QTest::newRow("folder first, then the file")
            << int(contentRequest) << QString() << QVariant(d + "\n" + a + "\n" + path("nothing"))
            << QStringList{paste(block("d/x.txt", "ex"), false), paste(block("a.txt", "alpha"), true)};
        QTest::newRow("nothing that exists")
            << int(contentRequest) << QString() << QVariant(path("no1") + "\n" + path("no2")) << QStringList();
        QTest::newRow("empty clipboard") << int(contentRequest) << QString() << QVariant(QString()) << QStringList();
        QTest::newRow("no clipboard text") << int(pathRequest) << QString() << QVariant() << QStringList();
        // The missing path is dropped, and the rest go together as one [[...]] reference.
        QTest::newRow("two paths in one reference")
            << int(pathRequest) << QString() << QVariant(a + "\n" + path("gone") + "\n" + d)
            << QStringList{paste("[[" + a + "\n" + d + "]]\n", false)};
        // Each folder gives its own structure paste, while a.txt, a plain file, gives none.
        QTest::newRow("structures one by one")
            << int(structureRequest) << QString() << QVariant(path("empty") + "\n" + a + "\n" + d)
            << QStringList{paste(*FolderStructure::text(path("empty"), "LBL"), false),
                           paste(*FolderStructure::text(d, "LBL"), false)};
        // An empty selection still pastes two newlines, while a missing clipboard text pastes
        // nothing.
        QTest::newRow("empty snippet") << int(snippetRequest) << QString() << QVariant(QString())
                                       << QStringList{paste("\n\n", true)};
        QTest::newRow("snippet without text") << int(snippetRequest) << QString() << QVariant() << QStringList();
        QTest::newRow("whole file") << int(sendAll) << a << QVariant()
                                    << QStringList{paste(block("a.txt", "alpha"), true)};
        QTest::newRow("whole file, empty path") << int(sendAll) << QString() << QVariant() << QStringList();
        QTest::newRow("selection and file") << int(sendSelectedAndAll) << a << QVariant(QStringLiteral("sel"))
                                            << QStringList{paste("\nsel" + block("a.txt", "alpha"), true)};
        // The missing file sends nothing, yet the clipboard is still restored, as requests checks.
        QTest::newRow("selection and missing file")
            << int(sendSelectedAndAll) << path("gone") << QVariant(QStringLiteral("sel")) << QStringList();
        QTest::newRow("scroll to file sends nothing") << int(sendScrollToFile) << a << QVariant() << QStringList();
        QTest::newRow("none sends nothing") << int(sendNone) << a << QVariant() << QStringList();
        // An empty folder still produces one paste, of an empty text.
        QTest::newRow("empty folder from the menu")
            << int(folderMenu) << path("empty") << QVariant() << QStringList{paste(QString(), false)};
    }
    void requests()
    {
        QFETCH(int, request);
        QFETCH(QString, argument);
        QFETCH(QVariant, clipboard);
        QFETCH(QStringList, scripts);
        m_target->scripts.clear();
        // A null QVariant means the clipboard has no text at all, which is not the same as an
        // empty string.
        m_clipboard->value = clipboard.isNull() ? std::nullopt : std::optional<QString>(clipboard.toString());
        // A new runner for each row, so restores() counts only this row's calls.
        FakeRunner runner(m_channel);

        run(Request(request), argument);
        QCOMPARE(m_target->scripts, scripts);
        // Only a selected-and-all send gives the clipboard back, even when it sent nothing.
        QCOMPARE(runner.restores().size(), request == sendSelectedAndAll && !argument.isEmpty() ? 1 : 0);
    }

    // The second call, made while the first is still on its way, finishes without pasting; once
    // both have ended the same folder pastes again.
    void aFolderOnItsWayIsNotSentAgain()
    {
        m_target->scripts.clear();
        int done = 0;
        m_sender.sendFolderFilesToChat(path("d"), [&done] { ++done; });
        m_sender.sendFolderFilesToChat(path("d"), [&done] { ++done; });
        QTRY_COMPARE(done, 2);
        QCOMPARE(m_target->scripts.size(), 1);
        run(folderMenu, path("d")); // once it has arrived, it can be sent again
        QCOMPARE(m_target->scripts.size(), 2);
    }

    // A pipe is there, but it is no file to send: the user is told so, and nothing is pasted.
    void aPipeIsNotAFileToSend()
    {
        const QString pipe = path("pipe");
        // Nothing ever opens the pipe for writing, so opening it for reading would block; the
        // refusal must come from its file type.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QSignalSpy told(&m_sender, &ContentSender::sendFailed);
        m_target->scripts.clear();
        run(sendAll, pipe);
        // The same pipe named on the clipboard gives the content request's wording, which is the
        // second message.
        m_clipboard->value = pipe;
        run(contentRequest, {});
        QCOMPARE(m_target->scripts, QStringList());
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(0).at(0).toString(), "Not a regular file: " + pipe);
        QCOMPARE(told.at(1).at(0).toString(), "Left out of the send: " + pipe + " (not a regular file)");
        QFile::remove(pipe);
    }

    // A content request sends every path it can: one whose read fails, one that is not text and a
    // folder refused for its size are left out, and the user is told which and why, once.
    void aPathThatCannotBeSentIsLeftOut()
    {
        QTemporaryDir tmp;
        const QString huge = tmp.filePath(QStringLiteral("huge"));
        QFile sparse(huge + QStringLiteral("/big"));
        // A 5 GiB sparse file (5 << 30 bytes) makes the folder too big for the page while taking
        // almost no disk.
        QVERIFY(QDir().mkpath(huge) && sparse.open(QIODevice::WriteOnly) && sparse.resize(qint64(5) << 30));
        sparse.close();
        // Its size says 0, yet reading it fails at once.
        const QString failing = QStringLiteral("/proc/self/mem");
        const QString a = path("a.txt"), bad = path("d/bad.txt"), b = path("q\"b\\.txt");
        // The message keeps this order, a, three bad paths, a missing one, b, and leaves the
        // missing path out.
        m_clipboard->value = QStringList{a, failing, bad, huge, path("gone"), b}.join(QLatin1Char('\n'));
        m_target->scripts.clear();
        QSignalSpy told(&m_sender, &ContentSender::sendFailed);

        run(contentRequest, {});
        QCOMPARE(m_target->scripts, QStringList{paste(block("a.txt", "alpha") + block("q\"b\\.txt", "be\"ta"), true)});
        // One message covers all three left-out paths.
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toString(), "Left out of the send: " + failing + " (the read failed); " + bad +
                                                  " (the file is not UTF-8 text); " + huge +
                                                  " (too big for the chat page)");
    }

    // A text no page could hold is refused before it is read, so even a machine without a memory
    // cap never reads it; one a page can hold is read needing no more than its bytes and a few
    // pieces (as UTF-16 besides, "mid" would not fit the cap). The program goes on.
    void aFileTooBigForMemoryStopsTheSend()
    {
        QTemporaryDir tmp;
        const QString big = tmp.filePath(QStringLiteral("big"));
        const QString mid = tmp.filePath(QStringLiteral("mid"));
        QVERIFY(TestSupport::writeFile(tmp.filePath(QStringLiteral("a.txt")), "alpha"));
        // 5 << 30 is 5 GiB and 400 << 20 is 400 MiB.
        const qint64 bigBytes = qint64(5) << 30, midBytes = qint64(400) << 20;
        QFile sparse(big);
        QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(bigBytes));
        QFile text(mid); // a real text: a sparse file's NULs would take six bytes each once escaped
        QVERIFY(text.open(QIODevice::WriteOnly));
        // 1024-byte lines: 419430400 / 1024 = 409600 lines, so mid is exactly 400 MiB.
        const QByteArray line = QByteArray(1023, 'a') + '\n';
        for (qint64 i = 0; i < midBytes / line.size(); ++i)
            QVERIFY(text.write(line) == line.size());
        text.close();
        QProcess child;
        // Runs this executable with --capped, so cappedChild does the sends under its cap while
        // the parent only reads the output.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--capped"), tmp.path()});
        QVERIFY(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, qPrintable(out + QString::fromUtf8(child.readAllStandardError())));
        const QStringList lines = out.split(QLatin1Char('\n'));
        // Four parts after splitting on newlines: two messages, the pastes line, and the empty
        // text after the last newline.
        QCOMPARE(lines.size(), 4);
        // The folder sent from the menu counts 5 bytes of a.txt plus big plus mid.
        QCOMPARE(lines.at(0), PageTextLimit::fileMessage(tmp.path(), 5 + bigBytes + midBytes));
        QCOMPARE(lines.at(1), PageTextLimit::fileMessage(big, bigBytes));
        // 5 GiB + 400 MiB + 5 bytes is 5 + 400/1024 = 5.390625 GiB, shown as 5.39.
        QVERIFY(lines.at(0).contains(QStringLiteral(" is too big to send (5.39 GiB): a chat page holds at most ")));
        // Only "mid" reached the page, in many pieces.
        QVERIFY2(lines.at(2).startsWith(QStringLiteral("pastes ")) && lines.at(2).mid(7).toInt() > 100,
                 qPrintable(lines.at(2)));
    }

    // A text bigger than a page can hold as one string is refused up front, with its size; one
    // that only looks big (many bytes to a character, a big file that is not text) still goes.
    void aTextTooBigForAPageIsRefused_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QVariant>("clipboard");
        QTest::addColumn<QString>("told");          // "" when it is sent
        PageTextLimit::setMaxUnitsForTesting(2500); // the messages name it
        const QString dir = path(QStringLiteral("limit"));
        // ascii.txt holds 3000 one-byte characters, above the 2500 limit.
        QTest::newRow("whole file") << int(sendAll) << dir + "/ascii.txt" << QVariant()
                                    << PageTextLimit::fileMessage(dir + "/ascii.txt", 3000);
        // The folder counts 3000 (ascii.txt) + 3000 (wide.txt's bytes) + 4000 (bin/picture) + 5
        // (bin/small.txt) bytes.
        QTest::newRow("folder from the menu")
            << int(folderMenu) << dir << QVariant() << PageTextLimit::fileMessage(dir, 3000 + 3000 + 4000 + 5);
        // 6000 is the 3000 bytes of each named file.
        QTest::newRow("files named on the clipboard")
            << int(contentRequest) << QString() << QVariant(dir + "/ascii.txt\n" + dir + "/wide.txt")
            << PageTextLimit::fileMessage(dir + "/ascii.txt, " + dir + "/wide.txt", 6000);
        // Each x of wide.txt becomes a three-byte sequence: 3000 bytes, yet only 1000 characters,
        // under 2500.
        QTest::newRow("three bytes a character fit") << int(sendAll) << dir + "/wide.txt" << QVariant() << QString();
        // bin holds a 4000-byte picture that is not text and a 5-byte text; only the text counts,
        // so the folder goes.
        QTest::newRow("a file that is not text counts for nothing")
            << int(folderMenu) << dir + "/bin" << QVariant() << QString();
        // 2500 selected characters plus the two newlines every snippet gets make 2502, over the
        // limit.
        QTest::newRow("snippet") << int(snippetRequest) << QString() << QVariant(QString(2500, QLatin1Char('s')))
                                 << PageTextLimit::selectionMessage(2502);
        // One newline, the 2000-character selection, wide.txt's 1000 characters and the block
        // around it, measured with empty content.
        QTest::newRow("selection and file")
            << int(sendSelectedAndAll) << dir + "/wide.txt" << QVariant(QString(2000, QLatin1Char('s')))
            << PageTextLimit::selectionMessage(1 + 2000 + 1000 +
                                               ContentTexts::fileBlock(dir + "/wide.txt", {}, "LBL").size());
        // Reset so the limit set only to name it in the messages does not stay on after the data
        // is built.
        PageTextLimit::setMaxUnitsForTesting(0);
    }
    void aTextTooBigForAPageIsRefused()
    {
        QFETCH(int, request);
        QFETCH(QString, argument);
        QFETCH(QVariant, clipboard);
        QFETCH(QString, told);
        const QString dir = path(QStringLiteral("limit"));
        QVERIFY(TestSupport::writeFile(dir + "/ascii.txt", QByteArray(3000, 'a')));
        QVERIFY(TestSupport::writeFile(dir + "/wide.txt", QByteArray(1000, 'x').replace("x", "\xe2\x82\xac")));
        QVERIFY(TestSupport::writeFile(dir + "/bin/picture", QByteArray(4000, '\xff')));
        QVERIFY(TestSupport::writeFile(dir + "/bin/small.txt", "small"));
        // Set again for the run itself, since the data function reset it before the rows ran.
        PageTextLimit::setMaxUnitsForTesting(2500);
        m_target->scripts.clear();
        m_clipboard->value = clipboard.isNull() ? std::nullopt : std::optional<QString>(clipboard.toString());
        QSignalSpy messages(&m_sender, &ContentSender::sendFailed);
        run(Request(request), argument);
        // Reset before the checks, so a failing QCOMPARE, which returns at once, leaves no limit
        // behind.
        PageTextLimit::setMaxUnitsForTesting(0);
        if (told.isEmpty()) {
            QCOMPARE(messages.size(), 0);
            // A text that fits goes as one paste.
            QCOMPARE(m_target->scripts.size(), 1);
        } else {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.at(0).at(0).toString(), told);
            QCOMPARE(m_target->scripts, QStringList());
        }
    }

    // A page that does not take a text (its call failed, it went away) is told once, naming what
    // was not sent.
    void aTextThePageDidNotTakeIsTold_data()
    {
        QTest::addColumn<int>("request");
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QVariant>("clipboard");
        QTest::addColumn<QString>("told");
        QTest::newRow("whole file") << int(sendAll) << path("a.txt") << QVariant() << path("a.txt");
        QTest::newRow("folder") << int(folderMenu) << path("d") << QVariant() << path("d");
        QTest::newRow("structure") << int(structureRequest) << QString() << QVariant(path("d")) << path("d");
        // A snippet names no path, so its message is built from an empty string.
        QTest::newRow("snippet") << int(snippetRequest) << QString() << QVariant(QStringLiteral("sel")) << QString();
        QTest::newRow("selection and file")
            << int(sendSelectedAndAll) << path("a.txt") << QVariant(QStringLiteral("sel")) << path("a.txt");
    }
    void aTextThePageDidNotTakeIsTold()
    {
        QFETCH(int, request);
        QFETCH(QString, argument);
        QFETCH(QVariant, clipboard);
        QFETCH(QString, told);
        // A null QVariant gives an empty string here, so the clipboard always holds some text,
        // unlike the null-to-nullopt mapping in the other tests.
        m_clipboard->value = clipboard.toString();
        m_target->refuse = true;
        QSignalSpy messages(&m_sender, &ContentSender::sendFailed);
        run(Request(request), argument);
        m_target->refuse = false;
        // A send the page did not take is told once per request.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), ContentSender::notTakenMessage(told));
    }

    // A page that does not answer holds the sends into its own tab, in their order, and no other.
    void aStuckPageHoldsOnlyItsOwnTab()
    {
        // Calls into stuckTab are recorded and their callbacks held, so that tab answers only when
        // the test calls one; any other tab answers at once.
        class TwoTabs : public ScriptTarget
        {
        public:
            bool hasActiveWebView() const override { return true; }
            int activeTabId() const override { return active; }
            void evaluateInTabThen(int tab, const QString &script, std::function<void(bool)> taken) override
            {
                got[tab].append(script);
                if (tab == stuckTab)
                    held.append(std::move(taken));
                else
                    taken(true);
            }
            int active = 1;
            int stuckTab = 1;
            QHash<int, QStringList> got;
            QList<std::function<void(bool)>> held;
        } tabs;
        // A sender of its own, since its tab is TwoTabs rather than the shared FakeScriptTarget.
        ContentSender sender(tabs, *m_clipboard, m_channel.app());
        QStringList done;
        tabs.active = 1;
        sender.sendAllForFile(path("a.txt"), [&done] { done.append("first into 1"); });
        // The first send has reached tab 1 and now waits for an answer.
        QTRY_COMPARE(tabs.held.size(), 1);
        sender.sendAllForFile(path("q\"b\\.txt"), [&done] { done.append("second into 1"); });
        // The active tab is read when a send starts, so this send goes into tab 2.
        tabs.active = 2;
        sender.sendAllForFile(path("a.txt"), [&done] { done.append("into 2"); });
        // Only tab 2's send has finished: it did not queue behind tab 1's unanswered call.
        QTRY_COMPARE(done, QStringList{"into 2"});
        QCOMPARE(tabs.got.value(2).size(), 1);
        // The second send into the stuck tab waits behind the first.
        QCOMPARE(tabs.got.value(1).size(), 1);
        // With stuckTab 0, later calls into tab 1 answer at once; answering the held call then
        // lets the queued second send go.
        tabs.stuckTab = 0;
        tabs.held.takeFirst()(true);
        QTRY_COMPARE(done, (QStringList{"into 2", "first into 1", "second into 1"}));
        QCOMPARE(tabs.got.value(1).size(), 2);
        // The second text is q"b\.txt's, whose quote appears escaped in the script.
        QVERIFY(tabs.got.value(1).at(1).contains(QStringLiteral("be\\\"ta")));
    }

    // A big file or selection reaches the page in pieces: one call of megabytes holds the UI thread while the
    // web engine copies it.
    void aBigFileGoesInPieces()
    {
        const QString big = path(QStringLiteral("big.txt"));
        // Three pieces' worth of bytes, so the text cannot go in fewer than three calls.
        QVERIFY(TestSupport::writeFile(big, QByteArray(3 * PasteHandOver::defaultPieceBytes, 'x')));
        m_target->scripts.clear();
        run(sendAll, big);
        QVERIFY2(m_target->scripts.size() > 2, qPrintable(QString::number(m_target->scripts.size())));
        // Each call stays under twice the piece size, so no single call carries the whole file.
        for (const QString &script : std::as_const(m_target->scripts))
            QVERIFY(script.size() < 2 * PasteHandOver::defaultPieceBytes);
        // The last call pastes the joined pieces with appendToEnd true.
        QVERIFY(m_target->scripts.constLast().endsWith(QStringLiteral("text:joined, appendToEnd: true})")));
        QFile::remove(big);

        // So does a big selection sent as a snippet.
        m_target->scripts.clear();
        m_clipboard->value = QString(3 * PasteHandOver::defaultPieceBytes, QLatin1Char('s'));
        run(snippetRequest, {});
        QVERIFY2(m_target->scripts.size() > 2, qPrintable(QString::number(m_target->scripts.size())));
        QVERIFY(m_target->scripts.constLast().endsWith(QStringLiteral("text:joined, appendToEnd: true})")));
    }

    // With no active web view nothing is evaluated, for requests, menu sends and pastePathIntoChat
    // alike.
    void nothingReachesAPageThatIsNotThere()
    {
        m_target->scripts.clear();
        m_target->active = false;
        m_clipboard->value = path("a.txt");
        run(contentRequest, {});
        run(folderMenu, path("d"));
        // pastePathIntoChat takes no finished callback, so it is called directly rather than
        // through run.
        m_sender.pastePathIntoChat(path("a.txt"));
        m_target->active = true;
        QCOMPARE(m_target->scripts, QStringList());
    }
};

// A main of its own instead of QTEST_MAIN, so the --capped child can run before QTest reads the
// arguments.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Three arguments: the program, --capped and the folder.
    if (argc == 3 && qstrcmp(argv[1], "--capped") == 0)
        return cappedChild(QString::fromLocal8Bit(argv[2]));
    TestContentSender test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_contentsender.moc"
