/*
 * Drives the tab's page event handler, the answer event parser, the per-tab copy of the page
 * script and the injector watchdog without a browser. FakePage stands in for the tab and records
 * what the handler does to it. Bench wires one PageEventHandler to that page, to recorded answer
 * handlers, to backup hooks the test can hold back, and to a clock the test sets by hand. Each
 * test feeds JSON messages or calls in and then reads the fake page's fields, the recorded
 * handlers and the captured log. init installs the log sink before every test and clears s_log, so
 * each test sees only its own lines.
 */
#include "RecordingAnswerHandlers.h"
#include "TestLog.h"
#include "browser/AnswerEventParser.h"
#include "browser/PageEventHandler.h"
#include "browser/PageEventTarget.h"
#include "browser/PageScript.h"
#include "browser/PageScriptInjector.h"
#include "common/DataFolder.h"
#include "page/InsertedEntityEvent.h"

#include <QJsonDocument>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Shared by every test; init clears it, so assertions on exact log contents only see the current
// test's lines.
QStringList s_log;
void captureLog(const QString &line)
{
    s_log.append(line);
}

// A malformed literal stops the whole run through qFatal, so a typo in a test message cannot
// quietly pass as a parsing case; a document that is valid but not an object yields an empty
// object.
QJsonObject json(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad test JSON: %s", text.constData());
    return doc.object();
}

// Records every effect of the handler on the tab: statuses in the order they were set, a count of
// markInjected calls, and each inserted-entity event shown.
struct FakePage : PageEventTarget
{
    // Matches the browser_id 7 used by the test messages; rows with any other id must be ignored.
    int id = 7;
    QString url = u"https://chat.example/c/1"_s;
    QString prompt;
    QList<AnsweringStatus> statuses;
    int injectedReports = 0;
    QObject page;
    bool mounted = true;
    QList<InsertedEntityEvent> entityEvents;

    int tabId() const override { return id; }
    QString currentUrl() const override { return url; }
    QString userPrompt() const override { return prompt; }
    void setUserPrompt(const QString &p) override { prompt = p; }
    void setAnsweringStatus(AnsweringStatus s) override { statuses.append(s); }
    void markInjected() override { ++injectedReports; }
    // The const_cast is needed because context() is const but must hand out a mutable pointer;
    // setting mounted to false makes it return nullptr, which noBackupForAClosedPage uses.
    QObject *context() const override { return mounted ? const_cast<QObject *>(&page) : nullptr; }
    void showInsertedEntities(const InsertedEntityEvent &e) override { entityEvents.append(e); }
};

// One tab's handler on a clock the test moves.
struct Bench
{
    // Declaration order matters: page and recorded must be built before handler, which takes their
    // addresses in its initializer.
    FakePage page;
    qint64 nowUs = 0;
    QStringList backups;                  // "prompt@tab"
    AnswerBackups::Waiter waitForBackups; // none: no backup is running
    RecordingAnswerHandlers recorded;
    // Tests read the recorded calls through this pointer; it always points at recorded.
    RecordingAnswerHandlers *handlers = &recorded;
    // The clock lambda reads nowUs on each call, so assigning nowUs moves the handler's time
    // without rebuilding it.
    PageEventHandler handler{&page, recorded, answerBackups(), nullptr, [this] { return nowUs; }};

    // start records "prompt@tab" and checks that the context is the fake page's QObject; whenDone
    // runs the continuation at once unless a test has set waitForBackups, which may keep it for
    // later.
    AnswerBackups answerBackups()
    {
        AnswerBackups tabBackups;
        tabBackups.start = [this](const QString &prompt, QObject *context, qint64 tabId) {
            QVERIFY(context == &page.page);
            backups.append(prompt + u'@' + QString::number(tabId));
        };
        tabBackups.whenDone = [this](qint64 tabId, QObject *context, std::function<void()> then) {
            if (waitForBackups)
                waitForBackups(tabId, context, std::move(then));
            else
                then();
        };
        return tabBackups;
    }

    // Sets the clock first, e.g. atSeconds 4 gives nowUs 4000000. status and blocks are pasted in
    // as raw JSON, so "true" and "false" give booleans and "\"stop\"" a text; prompt is pasted
    // between quotes unescaped and must hold no quote or backslash.
    void answer(const char *status, const QString &prompt, double atSeconds, const char *blocks = "[]")
    {
        nowUs = qint64(atSeconds * 1e6);
        handler.handlePageEvent(
            json(QByteArray(R"({"browser_id":7,"event":"answering_or_answered","answering_status":)") + status +
                 R"(,"user_prompt":")" + prompt.toUtf8() + R"(","blocks":)" + blocks + "}"));
    }
};
} // namespace

class TestPageEvents : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        s_log.clear();
        TestLog::setSink(captureLog);
    }
    void cleanup() { TestLog::setSink(nullptr); }

    // Which "browser_id" values reach tab 7, seen through "check_injected".
    void browserIds_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<bool>("unusable"); // logged as "645645"
        // The integer, the text "7" and the whole double 7.0 all reach tab 7 and count one
        // injected report each.
        QTest::newRow("integer") << QByteArray(R"({"browser_id":7,"event":"check_injected"})") << true << false;
        QTest::newRow("text") << QByteArray(R"({"browser_id":"7","event":"check_injected"})") << true << false;
        QTest::newRow("whole double") << QByteArray(R"({"browser_id":7.0,"event":"check_injected"})") << true << false;
        QTest::newRow("other tab") << QByteArray(R"({"browser_id":8,"event":"check_injected"})") << false << false;
        // A text that is not a number is ignored without the "645645" line, unlike the fraction,
        // boolean, null and missing rows below, which log it.
        QTest::newRow("text no number") << QByteArray(R"({"browser_id":"07x","event":"check_injected"})") << false
                                        << false;
        QTest::newRow("fraction") << QByteArray(R"({"browser_id":7.5,"event":"check_injected"})") << false << true;
        QTest::newRow("boolean") << QByteArray(R"({"browser_id":true,"event":"check_injected"})") << false << true;
        QTest::newRow("null") << QByteArray(R"({"browser_id":null,"event":"check_injected"})") << false << true;
        QTest::newRow("missing") << QByteArray(R"({"event":"check_injected"})") << false << true;
    }
    void browserIds()
    {
        QFETCH(QByteArray, message);
        QFETCH(bool, handled);
        QFETCH(bool, unusable);
        // A fresh Bench per row keeps injectedReports and the throttle state from leaking between
        // rows.
        Bench bench;
        bench.handler.handlePageEvent(json(message));
        QCOMPARE(bench.page.injectedReports, handled ? 1 : 0);
        QCOMPARE(s_log.contains(u"645645"_s), unusable);
    }

    void callsAndEventNames()
    {
        Bench bench;
        // Both an empty argument list and a text first argument are refused; the expected log
        // shows each call logging "from browser" before its reason.
        bench.handler.handleCall({});
        bench.handler.handleCall({u"browser_id_7"_s});
        // Calls without a message object are dropped, each with its reason.
        const QString noObject = u"Dropped a page call for tab 7: its first argument is not an object"_s;
        QCOMPARE(s_log, (QStringList{u"from browser"_s, noObject, u"from browser"_s, noObject}));
        // A trailing extra argument does not stop the call: only the first argument's object is
        // handled.
        bench.handler.handleCall({json(R"({"browser_id":7,"event":"check_injected"})"), 5});
        QCOMPARE(bench.page.injectedReports, 1);

        s_log.clear();
        // A missing event and a null event both log the "42398" line, hence the count of 2; the
        // number event is refused as not a text.
        bench.handler.handlePageEvent(json(R"({"browser_id":7})"));
        bench.handler.handlePageEvent(json(R"({"browser_id":7,"event":null})"));
        bench.handler.handlePageEvent(json(R"({"browser_id":7,"event":3})"));
        // Event names are matched case-sensitively, so "Check_Injected" is an unknown event and
        // injectedReports stays at 1.
        bench.handler.handlePageEvent(json(R"({"browser_id":7,"event":"Check_Injected"})"));
        QCOMPARE(s_log.count(u"42398 event == null"_s), 2);
        QVERIFY(s_log.contains(u"534897 cannot match the key {\"browser_id\":7,\"event\":\"Check_Injected\"}"_s));
        QVERIFY(s_log.contains(u"Dropped a page message for tab 7: its event is not a text"_s));
        QVERIFY(s_log.contains(u"Dropped a page message for tab 7: unknown event \"Check_Injected\""_s));
        QCOMPARE(bench.page.injectedReports, 1);
    }

    void answerParsing_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("error"); // "" when the message parses
        QTest::addColumn<int>("status");    // AnsweringStatus when it parses
        QTest::addColumn<int>("blocks");

        // row fills the four columns; bad rows pass idle and 0, which answerParsing never reads
        // because no event comes back when an error is expected.
        const auto row = [](const char *name, const char *message, const char *error, AnsweringStatus status,
                            int blocks) {
            QTest::newRow(name) << QByteArray(message) << QString::fromUtf8(error) << int(status) << blocks;
        };
        const auto bad = [&row](const char *name, const char *message, const char *error) {
            row(name, message, error, AnsweringStatus::idle, 0);
        };
        // A boolean status true means answered and false means answering; any text, even "true",
        // means idle.
        row("true is answered", R"({"answering_status":true,"browser_id":7,"user_prompt":"p","blocks":[]})", "",
            AnsweringStatus::answered, 0);
        row("false is answering", R"({"answering_status":false,"browser_id":7,"user_prompt":"p","blocks":[]})", "",
            AnsweringStatus::answering, 0);
        row("a text is idle", R"({"answering_status":"true","browser_id":7,"user_prompt":"p","blocks":[]})", "",
            AnsweringStatus::idle, 0);
        // Block objects may lack keys, so the empty object {} still counts as a block.
        row("blocks", R"({"answering_status":true,"browser_id":7,"user_prompt":"p","blocks":[{"filePath":"/a"},{}]})",
            "", AnsweringStatus::answered, 2);
        // Only the first failing key is reported: answering_status is checked before browser_id,
        // user_prompt and blocks, so a message lacking all four names answering_status.
        bad("keys checked in order", R"({"browser_id":7})", "543897 answering_status cannot be null");
        bad("null status", R"({"answering_status":null,"user_prompt":"p"})", "543897 answering_status cannot be null");
        bad("no browser_id", R"({"answering_status":true,"user_prompt":"p","blocks":[]})", "browser_id cannot be null");
        bad("null prompt", R"({"answering_status":true,"browser_id":7,"user_prompt":null,"blocks":[]})",
            "user_prompt cannot be null");
        bad("no blocks", R"({"answering_status":true,"browser_id":7,"user_prompt":"p"})", "blocks cannot be null");
        bad("number status", R"({"answering_status":1,"browser_id":7,"user_prompt":"p","blocks":[]})",
            "answering_status must be a boolean or a text");
        bad("prompt not text", R"({"answering_status":true,"browser_id":7,"user_prompt":5,"blocks":[]})",
            "user_prompt must be a text");
        bad("blocks not a list", R"({"answering_status":true,"browser_id":7,"user_prompt":"p","blocks":{}})",
            "blocks must be a list");
        bad("block not an object", R"({"answering_status":true,"browser_id":7,"user_prompt":"p","blocks":["x"]})",
            "every block must be an object");
        bad("block value not text",
            R"({"answering_status":true,"browser_id":7,"user_prompt":"p","blocks":[{"filePath":"/a","url":3}]})",
            "filePath, targetString and url must be texts");
    }
    void answerParsing()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, error);
        QFETCH(int, status);
        QFETCH(int, blocks);
        QString actualError;
        // The parser reports through the out-parameter; the error must be empty exactly when an
        // event is returned.
        const std::optional<AnswerEvent> event = AnswerEventParser::parseAnswerEvent(json(message), &actualError);
        QCOMPARE(actualError, error);
        QCOMPARE(event.has_value(), error.isEmpty());
        if (event) {
            QCOMPARE(int(event->answeringStatus), status);
            QCOMPARE(event->blocks.size(), blocks);
        }
    }

    void codeBlocksReadMissingKeysAsEmpty()
    {
        // A null value and a missing key both read as an empty QString, and the block is still
        // returned.
        const auto block = AnswerEventParser::readCodeBlock(json(R"({"filePath":"/a.txt","targetString":null})"));
        QVERIFY(block);
        QCOMPARE(*block, (AnswerCodeBlock{u"/a.txt"_s, QString(), QString()}));
    }

    // Answer events at these times (seconds); which are let through.
    void answerThrottle_data()
    {
        QTest::addColumn<QList<double>>("times");
        QTest::addColumn<QList<bool>>("accepted");
        // The window is 3 s and inclusive: after 10, both 12.9 and 13 are refused and 13.1 passes.
        // In the last row 12.9 is refused, 13.05 passes because it is counted from 10, and 16.1
        // passes because it is 3.05 after 13.05, not after the refused 12.9.
        QTest::newRow("2.9 s") << QList<double>{10, 12.9} << QList<bool>{true, false};
        QTest::newRow("exactly 3 s") << QList<double>{10, 13} << QList<bool>{true, false};
        QTest::newRow("3.1 s") << QList<double>{10, 13.1} << QList<bool>{true, true};
        QTest::newRow("counted from the last accepted")
            << QList<double>{10, 12.9, 13.05, 16.1} << QList<bool>{true, false, true, true};
    }
    void answerThrottle()
    {
        QFETCH(QList<double>, times);
        QFETCH(QList<bool>, accepted);
        Bench bench;
        for (qsizetype i = 0; i < times.size(); ++i) {
            bench.nowUs = qint64(times.at(i) * 1e6);
            // acceptAnswerEvent is called directly, so this tests only the time gate; each refusal
            // logs one "throttled" line.
            QCOMPARE(bench.handler.acceptAnswerEvent(), accepted.at(i));
        }
        QCOMPARE(s_log.count(u"throttled answering_or_answered for browser 7"_s), accepted.count(false));
    }

    void aMalformedAnswerTakesTheSlot()
    {
        Bench bench;
        // The malformed event arrives at nowUs 0 and still takes the throttle slot, so the valid
        // answer at 1 s falls inside the 3 s window, is throttled, and no status is ever set.
        bench.handler.handlePageEvent(json(R"({"browser_id":7,"event":"answering_or_answered"})"));
        bench.answer("false", u"p"_s, 1);
        QVERIFY(bench.page.statuses.isEmpty());
        QVERIFY(s_log.contains(u"Dropped answering_or_answered for tab 7: 543897 answering_status cannot be null"_s));
        QVERIFY(s_log.contains(u"throttled answering_or_answered for browser 7"_s));
    }

    // A long call lost on its way is told as an answer that could not be read, once.
    void aLostCallIsAnUnreadAnswer()
    {
        Bench bench;
        // A call that could not be read counts as one dropped answer and also takes the throttle
        // slot, so the answer at 1 s is throttled too.
        bench.handler.handlePreparedCall(PageCall::notRead(u"the page it came from is gone"_s));
        bench.answer("false", u"p"_s, 1);
        QVERIFY(bench.page.statuses.isEmpty());
        QCOMPARE(s_log.filter(u"Dropped answering_or_answered"_s),
                 QStringList{u"Dropped answering_or_answered for tab 7: its text could not be read: the page it came "
                             u"from is gone"_s});
        QVERIFY(s_log.contains(u"throttled answering_or_answered for browser 7"_s));
    }

    void answersSetTheStatusAndHandOver()
    {
        Bench bench;
        // An answer with no "answering" before it is recorded with an empty prompt.
        bench.answer("true", u"ignored"_s, 0, R"([{"filePath":"/p/a.py","targetString":"x"}])");
        // Each applied entry pairs the tab context (prompt and URL at hand-over time) with the
        // parsed event.
        QCOMPARE(bench.handlers->applied.size(), 1);
        QCOMPARE(bench.handlers->applied.at(0).first.userPrompt, QString());
        QCOMPARE(bench.handlers->applied.at(0).first.currentUrl, bench.page.url);
        QCOMPARE(bench.handlers->applied.at(0).second.blocks,
                 (QList<AnswerCodeBlock>{{u"/p/a.py"_s, u"x"_s, QString()}}));

        // At 4 s this is past the 3 s window from 0; the answering event stores the prompt on the
        // page and starts exactly one backup for tab 7.
        bench.answer("false", u"make it faster"_s, 4);
        QCOMPARE(bench.page.prompt, u"make it faster"_s);
        QCOMPARE(bench.backups, QStringList{u"make it faster@7"_s});

        // The entry takes the prompt of the "answering" event, not the one sent with the answer.
        bench.answer("true", u"other"_s, 8);
        QCOMPARE(bench.handlers->applied.size(), 2);
        QCOMPARE(bench.handlers->applied.at(1).first.userPrompt, u"make it faster"_s);
        QCOMPARE(bench.page.prompt, u"make it faster"_s);

        // The text status "stop" maps to idle; the log shows "stop" and the "473298432" line
        // before "idle", and no further backup starts.
        bench.answer("\"stop\"", u"p"_s, 12);
        QCOMPARE(bench.page.statuses, (QList<AnsweringStatus>{AnsweringStatus::answered, AnsweringStatus::answering,
                                                              AnsweringStatus::answered, AnsweringStatus::idle}));
        QCOMPARE(s_log.filter(QRegularExpression(u"^(answering|answered|idle|stop|473298432)$"_s)),
                 (QStringList{u"answered"_s, u"answering"_s, u"answered"_s, u"stop"_s, u"473298432"_s, u"idle"_s}));
        QCOMPARE(bench.backups.size(), 1);
    }

    // The answer's blocks are handed over only once the tab's backup has ended.
    void answersWaitForTheTabsBackup()
    {
        Bench bench;
        std::function<void()> pending;
        // Keeping the continuation instead of running it holds the hand-over until the test calls
        // pending.
        bench.waitForBackups = [&](qint64 tabId, QObject *, std::function<void()> then) {
            QCOMPARE(tabId, 7);
            pending = std::move(then);
        };
        bench.answer("false", u"p"_s, 0);
        bench.answer("true", u"p"_s, 4, R"([{"filePath":"/p/a.py","targetString":"x"}])");
        // The answered status is set at once; only the hand-over of the blocks waits for the
        // backup.
        QCOMPARE(bench.page.statuses.last(), AnsweringStatus::answered);
        QVERIFY(bench.handlers->applied.isEmpty());
        QVERIFY(pending);
        pending();
        QCOMPARE(bench.handlers->applied.size(), 1);
        QCOMPARE(bench.handlers->applied.at(0).first.userPrompt, u"p"_s);
        QCOMPARE(bench.handlers->applied.at(0).second.blocks.size(), 1);

        // So does a block saved from the page's own button; a diff writes nothing and does not wait.
        pending = {};
        // The diff is recorded immediately, while the save reuses the backup wait and replaces
        // pending with its own continuation.
        for (const QString &event : {u"save_button"_s, u"diff_button"_s})
            bench.handler.handlePageEvent(QJsonObject{
                {u"browser_id"_s, 7}, {u"event"_s, event}, {u"filePath"_s, u"/p/a.py"_s}, {u"targetString"_s, u"x"_s}});
        QCOMPARE(bench.handlers->diffed.size(), 1);
        QVERIFY(bench.handlers->saved.isEmpty());
        pending();
        QCOMPARE(bench.handlers->saved.size(), 1);
    }

    void noBackupForAClosedPage()
    {
        Bench bench;
        // With no context the handler still records the answering status but starts no backup.
        bench.page.mounted = false;
        bench.answer("false", u"p"_s, 0);
        QCOMPARE(bench.page.statuses, QList<AnsweringStatus>{AnsweringStatus::answering});
        QVERIFY(bench.backups.isEmpty());
    }

    // Save and diff buttons only pass on plain absolute paths outside the data folder; a refused
    // path is reported, not only logged.
    void pageButtons_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonValue>("path");
        QTest::addColumn<bool>("passed");
        QTest::newRow("save") << u"save_button"_s << QJsonValue(u"/home/u/p/a.py"_s) << true;
        QTest::newRow("diff") << u"diff_button"_s << QJsonValue(u"/home/u/p/a.py"_s) << true;
        QTest::newRow("relative") << u"save_button"_s << QJsonValue(u"p/a.py"_s) << false;
        QTest::newRow("dot-dot") << u"save_button"_s << QJsonValue(u"/home/u/p/../../.bashrc"_s) << false;
        QTest::newRow("dot") << u"diff_button"_s << QJsonValue(u"/home/u/./a.py"_s) << false;
        // The literal keeps its embedded NUL because the _s string takes its length from the
        // literal, not from the first zero.
        QTest::newRow("NUL") << u"save_button"_s << QJsonValue(u"/home/u/p/a.py\0.txt"_s) << false;
        QTest::newRow("trailing slash") << u"save_button"_s << QJsonValue(u"/home/u/p/dir/"_s) << false;
        QTest::newRow("terminal escape") << u"save_button"_s << QJsonValue(u"/home/u/p/p-ctl-\x1b[31m\x07.txt"_s)
                                         << false;
        QTest::newRow("right-to-left override")
            << u"diff_button"_s << QJsonValue(u"/home/u/p/p-bidi-\u202etxt.exe"_s) << false;
        QTest::newRow("data folder") << u"save_button"_s << QJsonValue(DataFolder::root() + u"/insert_setting.json"_s)
                                     << false;
        // A null QJsonValue makes pageButtons leave filePath out of the message entirely.
        QTest::newRow("missing") << u"save_button"_s << QJsonValue() << false;
        QTest::newRow("not text") << u"diff_button"_s << QJsonValue(3) << false;
    }
    void pageButtons()
    {
        QFETCH(QString, event);
        QFETCH(QJsonValue, path);
        QFETCH(bool, passed);
        Bench bench;
        QJsonObject message{{u"browser_id"_s, 7}, {u"event"_s, event}, {u"targetString"_s, u"new"_s}};
        // Only a null path is left out; the number 3 is inserted, so it is refused for its type,
        // not for being missing.
        if (!path.isNull())
            message.insert(u"filePath"_s, path);
        bench.handler.handlePageEvent(message);
        const QList<AnswerCodeBlock> &got = event == u"save_button"_s ? bench.handlers->saved : bench.handlers->diffed;
        QCOMPARE(got.size(), passed ? 1 : 0);
        // The other list must stay empty: a save never lands in diffed, nor a diff in saved.
        QCOMPARE(bench.handlers->saved.size() + bench.handlers->diffed.size(), got.size());
        if (passed)
            QCOMPARE(got.constFirst(), (AnswerCodeBlock{path.toString(), u"new"_s, QString()}));
        else if (path.isString())
            QCOMPARE(bench.handlers->refusedPaths, QStringList{path.toString()});
    }

    void chatBoxChangesReachTheChips()
    {
        Bench bench;
        // browser_id as the text "7" reaches the tab here too; both lists are passed on to the
        // page unchanged.
        bench.handler.handlePageEvent(json(R"({"browser_id":"7","event":"textarea_value_is_changed",
            "inserted_entity_content":["/p/a.py"],"inserted_entity_path":["/p/b"]})"));
        QCOMPARE(bench.page.entityEvents.size(), 1);
        QCOMPARE(bench.page.entityEvents.constFirst().inserted_entity_content, QStringList{u"/p/a.py"_s});
        QCOMPARE(bench.page.entityEvents.constFirst().inserted_entity_path, QStringList{u"/p/b"_s});
    }

    void tabCopies_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("copy");
        // Only the exact text "var browserID = 0" and "ping-pong" are rewritten, and every
        // occurrence is: the id becomes 12 and the handler name becomes "browser_id_12".
        QTest::newRow("both") << u"var browserID = 0;\nbridge.callHandler('ping-pong', m);"_s
                              << u"var browserID = 12;\nbridge.callHandler('browser_id_12', m);"_s;
        QTest::newRow("every occurrence")
            << u"var browserID = 0;var browserID = 0;ping-pong ping-pong ping-pong"_s
            << u"var browserID = 12;var browserID = 12;browser_id_12 browser_id_12 browser_id_12"_s;
        // No space before "=", a capital B, a capital P or an underscore all leave the text as it
        // was.
        QTest::newRow("other spellings stay") << u"var browserID=0; var BrowserID = 0; Ping-Pong ping_pong"_s
                                              << u"var browserID=0; var BrowserID = 0; Ping-Pong ping_pong"_s;
    }
    void tabCopies()
    {
        QFETCH(QString, script);
        QFETCH(QString, copy);
        PageScript::setGenericJSForTesting(script);
        QCOMPARE(PageScript::_buildJsForBrowser(12), copy);
        // Empty generic JS gives an empty copy and logs one line; leaving it empty also keeps the
        // test script from reaching later tests.
        PageScript::setGenericJSForTesting(QString());
        QCOMPARE(PageScript::_buildJsForBrowser(12), QString());
        QCOMPARE(s_log, QStringList{u"_buildJsForBrowser: genericJS empty for browser 12"_s});
    }

    // The watchdog, with a page that answers its checks and one that has gone silent.
    void watchdog()
    {
        // Sets short watchdog timings for this test; the (0, 0) call at the end restores them for
        // other tests.
        PageScriptInjector::setWatchdogTimingForTesting(20, 10);
        for (const bool answers : {true, false}) {
            s_log.clear();
            QStringList evaluated;
            PageScriptInjector *injector = nullptr;
            // The evaluator records every script and calls done at once; when the page "answers",
            // the script itself and each check mark the injector as injected.
            PageScriptInjector guard(3, u"SCRIPT"_s, [&](const QString &script, std::function<void()> done) {
                evaluated.append(script);
                if (answers && (script == u"SCRIPT"_s || script == u"checkIfInjected();"_s))
                    injector->setInjected(true);
                done();
            });
            // The callback refers to the injector through this pointer, which is set only once the
            // guard exists.
            injector = &guard;
            injector->injectAtLoadStop();
            // Waiting for three checks gives the watchdog time to notice silence; only the silent
            // page has the script evaluated a second time and logs the re-injecting line.
            QTRY_VERIFY(evaluated.count(u"checkIfInjected();"_s) >= 3);
            const bool reinjected = evaluated.count(u"SCRIPT"_s) > 1;
            QCOMPARE(reinjected, !answers);
            QCOMPARE(s_log.contains(u"JS not responding \u2013 re-injecting for browser 3"_s), !answers);
        }
        PageScriptInjector::setWatchdogTimingForTesting(0, 0);
    }
};

// No widgets are needed, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestPageEvents)
#include "tst_pageevents.moc"
