/*
 * Drives NativeRequestChannel through a NativeChannel whose runner side is a FakeRunner. Each
 * request row checks the reply kind, the stored clipboard backup, the shortcut handoff and the
 * restoreClipboard calls the runner receives. initTestCase registers the channel for the whole
 * class, with a handoff that writes into s_pending. The backup and s_pending outlive each row, so
 * seedBackup resets them first. Further tests cover clipboard restore timing, a failed restore,
 * the order of shortcut updates and a runner without a handler.
 */
#include "FakeRunner.h"
#include "FakeScriptTarget.h"
#include "send/ContentSender.h"
#include "send/ContentTexts.h"
#include "send/NativeRequestChannel.h"
#include "send/PendingShortcutHandoff.h"
#include "send/ShortcutKeySettingsStore.h"

#include <QtTest>

namespace {
// What the handoff last received; seedBackup resets it to these defaults before each row.
struct Pending
{
    int purpose = -1; // -1: nothing started
    qint64 timestamp = 0;
};
Pending s_pending;
} // namespace

class TestNativeChannel : public QObject
{
    Q_OBJECT

    NativeChannel m_channel;
    FakeScriptTarget m_activeTab;
    FakeClipboard m_clipboardText;
    // The sender works on the fake tab and clipboard and calls out through the channel's app side.
    ContentSender m_sender{m_activeTab, m_clipboardText, m_channel.app()};
    FakeClipboard *m_clipboard = &m_clipboardText;

    // Gives the app a known backup, so a row can show it unchanged.
    void seedBackup(FakeRunner &runner)
    {
        // A path request storing "OLD", which every row that fails or leaves the backup alone then
        // expects to see unchanged.
        runner.request(QStringLiteral("userWannaSendEntityPath"),
                       QVariantMap{{QStringLiteral("backupContent"), QStringLiteral("OLD")}});
        QTRY_VERIFY(runner.reply.has_value());
        runner.calls.clear();
        s_pending = {};
    }

private slots:
    void initTestCase()
    {
        const PendingShortcutHandoff handoff = [](PressedShortCutKeyPurpose purpose, qint64 timestamp) {
            s_pending = {int(purpose), timestamp};
        };
        // Registered twice; afterwards the test expects only that a handler is registered.
        NativeRequestChannel::createChannel(m_channel.app(), m_sender, handoff);
        NativeRequestChannel::createChannel(m_channel.app(), m_sender, handoff);
        QVERIFY(NativeRequestChannel::channelHandlerRegistered());
    }

    void requests_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<int>("reply");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<int>("purpose");
        QTest::addColumn<qint64>("timestamp");
        QTest::addColumn<QStringList>("restores");

        const int ok = int(ChannelReply::Kind::success), error = int(ChannelReply::Kind::error);
        const QString old = QStringLiteral("OLD");
        // Larger than any 32-bit int, so the all-code row shows that the timestamp reaches the
        // handoff unchanged as 64 bits.
        const qint64 ns = Q_INT64_C(1735689600123456789);
        auto args = [](std::initializer_list<std::pair<const char *, QVariant>> items) {
            QVariantMap map;
            for (const auto &[key, value] : items)
                map.insert(QString::fromLatin1(key), value);
            return QVariant(map);
        };

        // Content, path and structure requests store backupContent and restore it; no arguments or
        // a null backup give "". A non-string backup or non-map arguments give an error and keep
        // "OLD".
        QTest::newRow("content") << "userWannaSendEntityContent" << args({{"backupContent", "B"}}) << ok << "B" << -1
                                 << qint64(0) << QStringList{"B"};
        QTest::newRow("path without arguments")
            << "userWannaSendEntityPath" << QVariant() << ok << "" << -1 << qint64(0) << QStringList{""};
        QTest::newRow("structure, backup null")
            << "userWannaSendFolderStructure" << args({{"backupContent", QVariant::fromValue(nullptr)}}) << ok << ""
            << -1 << qint64(0) << QStringList{""};
        QTest::newRow("structure, backup a number") << "userWannaSendFolderStructure" << args({{"backupContent", 5}})
                                                    << error << old << -1 << qint64(0) << QStringList();
        QTest::newRow("content, arguments not a map") << "userWannaSendEntityContent" << QVariant(QStringLiteral("x"))
                                                      << error << old << -1 << qint64(0) << QStringList();
        // Snippets need an integer timestamp, so the text "7" is refused. They store and restore
        // the backup but hand off nothing.
        QTest::newRow("snippet") << "sendSnippetsCode" << args({{"timestamp", 7}, {"backupContent", "S"}}) << ok << "S"
                                 << -1 << qint64(0) << QStringList{"S"};
        QTest::newRow("snippet, timestamp as text")
            << "sendSnippetsCode" << args({{"timestamp", "7"}, {"backupContent", "S"}}) << error << old << -1
            << qint64(0) << QStringList();
        // sendAllCode needs an integer timestamp and a string backup. On success it hands off
        // purpose all with that timestamp and restores the backup.
        QTest::newRow("all code") << "sendAllCode" << args({{"timestamp", ns}, {"backupContent", "A"}}) << ok << "A"
                                  << int(PressedShortCutKeyPurpose::all) << ns << QStringList{"A"};
        QTest::newRow("all code without timestamp")
            << "sendAllCode" << args({{"backupContent", "A"}}) << error << old << -1 << qint64(0) << QStringList();
        QTest::newRow("all code without arguments")
            << "sendAllCode" << QVariant() << error << old << -1 << qint64(0) << QStringList();
        QTest::newRow("all code, timestamp a double")
            << "sendAllCode" << args({{"timestamp", 1.5}, {"backupContent", "A"}}) << error << old << -1 << qint64(0)
            << QStringList();
        QTest::newRow("all code, backup a list")
            << "sendAllCode" << args({{"timestamp", ns}, {"backupContent", QStringList{"A"}}}) << error << old << -1
            << qint64(0) << QStringList();
        // Selected-and-all stores the backup and hands off, but no restore runs.
        QTest::newRow("selected and all keeps the selection")
            << "sendSelectedAndAllCode" << args({{"timestamp", 9}, {"backupContent", "SEL"}}) << ok << "SEL"
            << int(PressedShortCutKeyPurpose::selectedAndAll) << qint64(9) << QStringList();
        // userInputLetter needs a timestamp, hands off scrollToFile and leaves the backup alone.
        // An unknown method answers success and changes nothing.
        QTest::newRow("letter keeps the backup")
            << "userInputLetter" << args({{"timestamp", 3}}) << ok << old
            << int(PressedShortCutKeyPurpose::scrollToFile) << qint64(3) << QStringList();
        QTest::newRow("letter without timestamp")
            << "userInputLetter" << args({}) << error << old << -1 << qint64(0) << QStringList();
        QTest::newRow("unknown method") << "somethingElse" << args({{"backupContent", "X"}}) << ok << old << -1
                                        << qint64(0) << QStringList();
    }
    void requests()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, arguments);
        QFETCH(int, reply);
        QFETCH(QString, backup);
        QFETCH(int, purpose);
        QFETCH(qint64, timestamp);
        QFETCH(QStringList, restores);

        // Clears the fake clipboard so reading it yields nothing.
        m_clipboard->value.reset();
        FakeRunner runner(m_channel);
        seedBackup(runner);
        runner.request(method, arguments);
        QTRY_VERIFY(runner.reply.has_value());
        QCOMPARE(int(runner.reply->kind), reply);
        QCOMPARE(NativeRequestChannel::clipboardBackup(), backup);
        QCOMPARE(s_pending.purpose, purpose);
        QCOMPARE(s_pending.timestamp, timestamp);
        QCOMPARE(runner.restores(), restores);
    }

    void replyWaitsForTheRestoreAnswer()
    {
        m_clipboard->value.reset();
        FakeRunner runner(m_channel);
        // The runner keeps each call's reply function in held instead of answering it.
        runner.holdReplies = true;
        runner.request(QStringLiteral("userWannaSendEntityContent"),
                       QVariantMap{{QStringLiteral("backupContent"), QStringLiteral("USER")}});
        // The one held call is the restore of "USER"; the request's reply waits behind it.
        QTRY_COMPARE(runner.held.size(), 1);
        // The runner still answers while the app waits; until then no reply.
        QTest::qWait(50);
        QVERIFY(!runner.reply.has_value());
        runner.held.takeFirst()(ChannelReply::ok());
        QTRY_VERIFY(runner.reply.has_value());
        QVERIFY(runner.reply->isSuccess());
        QCOMPARE(runner.restores(), QStringList{"USER"});
    }

    // The user's clipboard goes back only once the request's material has been read off it,
    // whichever request it is; a snippet's paste is not waited for.
    void theClipboardGoesBackAfterItWasRead_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("pasted"); // what reaches the page once the clipboard answers
        // Only a snippet pastes: ContentTexts::snippet of the clipboard text, run as a script on
        // the tab.
        QTest::newRow("snippet") << "sendSnippetsCode" << ContentTexts::snippet(QStringLiteral("SELECTION"));
        QTest::newRow("paths") << "userWannaSendEntityPath" << QString();
        QTest::newRow("contents") << "userWannaSendEntityContent" << QString();
        QTest::newRow("structures") << "userWannaSendFolderStructure" << QString();
    }
    void theClipboardGoesBackAfterItWasRead()
    {
        QFETCH(QString, method);
        QFETCH(QString, pasted);
        FakeRunner runner(m_channel);
        m_activeTab.scripts.clear();
        m_clipboard->value = QStringLiteral("SELECTION");
        // With defer set, the read of SELECTION waits in waiting until answer() is called.
        m_clipboard->defer = true;
        runner.request(method, QVariantMap{{QStringLiteral("timestamp"), 1},
                                           {QStringLiteral("backupContent"), QStringLiteral("OLD CLIPBOARD")}});
        QTRY_COMPARE(m_clipboard->waiting.size(), 1);
        // Calls arrive in order: once a later one is answered, an early restore would be there.
        bool probed = false;
        // probe goes out after the request. Once it is answered, any restore sent before it would
        // already be recorded.
        m_channel.app().invokeMethod(QStringLiteral("probe"), {}, [&probed](const ChannelReply &) { probed = true; });
        QTRY_VERIFY(probed);
        QCOMPARE(runner.restores(), QStringList());
        QVERIFY(!runner.reply.has_value());
        m_clipboard->defer = false;
        // Releasing the read lets the request finish: first the restore of the old clipboard, then
        // the reply.
        m_clipboard->answer();
        QTRY_VERIFY(runner.reply.has_value());
        QCOMPARE(runner.restores(), QStringList{"OLD CLIPBOARD"});
        if (!pasted.isEmpty()) {
            QTRY_COMPARE(m_activeTab.scripts.size(), 1);
            QCOMPARE(m_activeTab.scripts.constFirst(),
                     ContentTexts::pasteScript(ContentTexts::jsonStringLiteral(pasted), true));
        }
    }

    void failedRestoreStillAnswersTheRunner()
    {
        FakeRunner runner(m_channel);
        // Every restoreClipboard call fails at the runner, yet the request still gets success.
        runner.failingMethod = QStringLiteral("restoreClipboard");
        runner.request(QStringLiteral("sendAllCode"), QVariantMap{{QStringLiteral("timestamp"), 1}});
        QTRY_VERIFY(runner.reply.has_value());
        QVERIFY(runner.reply->isSuccess());
    }

    void shortcutsReachTheRunnerInOrder()
    {
        ShortcutKeySettingsStore::resetForTesting();
        FakeRunner runner(m_channel);
        bool done = false;
        // Nothing has been loaded since the reset, so nothing is sent, but done still runs.
        ShortcutKeySettingsStore::sendShortcutsToWindows(m_channel.app(), [&done] { done = true; });
        QTRY_VERIFY(done);
        QVERIFY(runner.calls.isEmpty()); // nothing loaded, nothing sent

        ShortcutKeySettings keys = ShortcutKeySettings::defaultShortcutSettings();
        keys.preferredSnippetShortcut.clear();
        ShortcutKeySettingsStore::updateShortcutSettings(keys);
        // The folder update fails, yet the later updates are still sent and done still runs.
        runner.failingMethod = QStringLiteral("updateFolderShortcut");
        done = false;
        ShortcutKeySettingsStore::sendShortcutsToWindows(m_channel.app(), [&done] { done = true; });
        QTRY_VERIFY(done);
        // One call per shortcut in this fixed order. The cleared snippet shortcut goes out as
        // empty text, and the others come from defaultShortcutSettings().
        const QList<QPair<QString, QString>> expected{
            {"updateFileShortcut", "Alt + Shift + C"},
            {"updateFolderShortcut", "Alt + Shift + C"},
            {"updateSnippetShortcut", ""},
            {"updateAllCodeShortcut", "Ctrl + 4"},
            {"updateSelectedAndAllCodeShortcut", "Ctrl + 5"},
        };
        QCOMPARE(runner.calls, expected);
    }

    void callWithoutHandlerIsNotImplemented()
    {
        // With an empty handler on the runner side, a call answers notImplemented.
        m_channel.runner().setMethodCallHandler({});
        std::optional<ChannelReply> reply;
        m_channel.app().invokeMethod(QStringLiteral("restoreClipboard"), {},
                                     [&reply](const ChannelReply &r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        QCOMPARE(reply->kind, ChannelReply::Kind::notImplemented);
    }
};

QTEST_GUILESS_MAIN(TestNativeChannel)
#include "tst_nativechannel.moc"
