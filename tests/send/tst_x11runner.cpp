#include "FakeScriptTarget.h"
#include "TestSupport.h"
#include "common/AppConfig.h"
#include "common/LocalTime.h"
#include "platform/ui/X11Runner.h"
#include "send/ContentSender.h"
#include "send/ContentTexts.h"
#include "send/NativeChannel.h"
#include "send/NativeRequestChannel.h"
#include "send/PasteHandOver.h"
#include "send/PendingShortcutHandoff.h"
#include "send/ShortcutKeySettingsStore.h"
#include "send/ui/QtClipboardAccess.h"
#include "workspace/PendingShortcutRequest.h"

#include <QBuffer>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest>

namespace {
struct Pending
{
    PressedShortCutKeyPurpose purpose = PressedShortCutKeyPurpose::none;
    qint64 timestamp = 0;
};
Pending s_pending;

void xdotool(const QStringList &arguments)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

// On a busy machine the editor's copy and a clipboard owner's answer can take seconds; the runner
// waits for them as long as this, except where a test wants its wait to run out.
constexpr int kPatientMs = 30000;
} // namespace

// The runner against a real X server: global keys, the editor's copy keys, the clipboard.
class TestX11Runner : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    QProcess m_editor;
    FakeScriptTarget m_activeTab;
    QtClipboardAccess m_clipboard;
    NativeChannel m_channel;
    ContentSender m_sender{m_activeTab, m_clipboard, m_channel.app()};
    FakeScriptTarget *m_target = &m_activeTab;
    X11Runner *m_runner = nullptr;

    QString path(const QString &name) const { return m_tmp.filePath(name); }
    QString blockOf(const QString &name, const QString &content) const
    {
        return ContentTexts::fileBlock(path(name), content, QStringLiteral("LBL"));
    }
    static QString pasted(const QString &text)
    {
        return ContentTexts::pasteScript(ContentTexts::jsonStringLiteral(text), true);
    }

    // What the drive watcher does with a saved file while a request is pending.
    void saveAndMatch(const QString &name, const QByteArray &content)
    {
        // What the drive watcher does when the editor's save arrives.
        QVERIFY(TestSupport::writeFile(path(name), content));
        matchPendingRequest(m_sender, path(name), LocalTime::now().usecsSinceEpoch(), true);
    }

    void pressAndWait(const QString &keys)
    {
        QSignalSpy finished(m_runner, &X11Runner::requestFinished);
        xdotool({QStringLiteral("key"), keys});
        QVERIFY(finished.wait(2 * kPatientMs));
    }

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X11 display");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("needs xdotool");
        QVERIFY(TestSupport::writeFile(path("a.txt"), "alpha"));
        QVERIFY(TestSupport::writeFile(path("b.txt"), "beta"));

        m_editor.start(QStringLiteral(HELPER_EDITOR), {QStringLiteral("SEL"), path("a.txt"), path("b.txt")});
        QVERIFY(m_editor.waitForReadyRead(10000));
        xdotool({"search", "--sync", "--name", "tavrelune-test-editor", "windowfocus", "--sync"});

        AppConfig::setOverride(QStringLiteral("instructionLabel"), QStringLiteral("LBL"));
        NativeRequestChannel::createChannel(m_channel.app(), m_sender,
                                            [](PressedShortCutKeyPurpose purpose, qint64 timestamp) {
                                                s_pending = {purpose, timestamp};
                                                PendingShortcutRequest &request = PendingShortcutRequest::current();
                                                request.purpose = purpose;
                                                request.timestamp = timestamp;
                                            });
        ShortcutKeySettingsStore::loadShortcutSettings();
        m_runner = new X11Runner(m_channel.runner(), &ShortcutKeySettingsStore::currentShortcutSettings, this);
        QVERIFY(m_runner->isActive());
        bool sent = false;
        ShortcutKeySettingsStore::sendShortcutsToWindows(m_channel.app(), [&sent] { sent = true; });
        QTRY_VERIFY(sent);
        QTRY_COMPARE(m_runner->grabbedKeys(),
                     QStringList({"Alt + 1", "Alt + 2", "Alt + 3", "Ctrl + 3", "Ctrl + 4", "Ctrl + 5"}));
    }

    void cleanupTestCase()
    {
        m_editor.kill();
        m_editor.waitForFinished();
    }

    void init()
    {
        if (m_runner)
            m_runner->setWaitsForTesting(kPatientMs, kPatientMs);
        m_target->scripts.clear();
        s_pending = {};
        PendingShortcutRequest::current().clear();
    }
    void cleanup() { LocalTime::setClockForTesting(nullptr); }

    void fileContentKeySendsTheEditorsFiles_data()
    {
        QTest::addColumn<bool>("capsLock");
        QTest::newRow("plain") << false;
        QTest::newRow("caps lock on") << true;
    }
    void fileContentKeySendsTheEditorsFiles()
    {
        QFETCH(bool, capsLock);
        QGuiApplication::clipboard()->setText(QStringLiteral("USER"));
        if (capsLock)
            xdotool({"key", "Caps_Lock"});
        pressAndWait(QStringLiteral("alt+1"));
        if (capsLock)
            xdotool({"key", "Caps_Lock"});
        QCOMPARE(m_target->scripts, QStringList{pasted(blockOf("a.txt", "alpha") + blockOf("b.txt", "beta"))});
        QCOMPARE(clipboardText(), QStringLiteral("USER"));
    }

    // The save arrives one second, then three seconds after the key, by the clock the match reads:
    // how long the machine takes to pass the key on does not count.
    void allCodeKeySendsTheFileSavedSoonAfter()
    {
        pressAndWait(QStringLiteral("ctrl+4"));
        QCOMPARE(s_pending.purpose, PressedShortCutKeyPurpose::all);
        const qint64 pressed = s_pending.timestamp / 1000;
        LocalTime::setClockForTesting([pressed] { return pressed + 1'000'000; });
        saveAndMatch(QStringLiteral("a.txt"), "saved soon");
        QTRY_COMPARE(m_target->scripts, QStringList{pasted(blockOf("a.txt", "saved soon"))});

        m_target->scripts.clear();
        LocalTime::setClockForTesting(nullptr);
        pressAndWait(QStringLiteral("ctrl+4"));
        const qint64 pressedAgain = s_pending.timestamp / 1000;
        LocalTime::setClockForTesting([pressedAgain] { return pressedAgain + 3'000'000; });
        saveAndMatch(QStringLiteral("a.txt"), "saved late");
        QTest::qWait(200);
        QCOMPARE(m_target->scripts, QStringList());
    }

    void selectedAndAllGivesTheClipboardBackWithoutASave()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("USER"));
        QSignalSpy finished(m_runner, &X11Runner::requestFinished);
        xdotool({"key", "ctrl+5"});
        QTRY_COMPARE_WITH_TIMEOUT(s_pending.purpose, PressedShortCutKeyPurpose::selectedAndAll, 2 * kPatientMs);
        QCOMPARE(clipboardText(), QStringLiteral("SEL")); // kept for the file saved next
        // A second key meanwhile must not take the selection for the user's clipboard.
        xdotool({"key", "alt+1"});
        QVERIFY(finished.wait(2 * kPatientMs));
        QCOMPARE(clipboardText(), QStringLiteral("USER"));
        QCOMPARE(m_target->scripts, QStringList());
    }

    // Everything the clipboard holds is put aside and given back, an image as much as a text.
    void anImageOnTheClipboardIsKept()
    {
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
        QVERIFY(TestSupport::writeFile(path("picture.png"), png));
        // xclip stays behind as the owner, answering for the image.
        QCOMPARE(QProcess::execute(QStringLiteral("xclip"),
                                   {"-selection", "clipboard", "-t", "image/png", "-i", path("picture.png")}),
                 0);
        QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard());
        pressAndWait(QStringLiteral("alt+1"));
        QCOMPARE(m_target->scripts.size(), 1);
        QProcess out;
        out.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-t", "image/png", "-o"});
        // This process owns the clipboard again and answers from its own loop: no blocking wait.
        QTRY_COMPARE_WITH_TIMEOUT(out.state(), QProcess::NotRunning, 10000);
        QCOMPARE(out.readAllStandardOutput(), png);
    }

    // An owner that never answers holds up neither the window nor the send; the log says the
    // clipboard could not be kept.
    void aSilentClipboardOwnerDoesNotHoldTheSend()
    {
        // The owner's silence must run out; the editor's copy may take its time.
        m_runner->setWaitsForTesting(kPatientMs, X11Runner::kClipboardAnswerMs);
        QSignalSpy changed(QGuiApplication::clipboard(), &QClipboard::dataChanged);
        QProcess owner;
        owner.start(QStringLiteral(HELPER_SILENT_OWNER));
        QVERIFY(owner.waitForReadyRead(10000));
        // As on a desktop, the window has heard of the new owner before the key comes.
        QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard() && !changed.isEmpty());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("clipboard could not be kept")));
        // The window's own loop keeps turning while the clipboard is put aside.
        int turns = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&turns] { ++turns; });
        ticker.start(10);
        pressAndWait(QStringLiteral("alt+1"));
        ticker.stop();
        QVERIFY(turns > 0);
        QCOMPARE(m_target->scripts.size(), 1);
        owner.kill();
        owner.waitForFinished();
    }

    // An editor that takes the clipboard for its copy and then never answers: neither the
    // runner's look at the copy nor the send's read of it holds up the window; the send goes on
    // without the text and the log says the clipboard could not be read.
    void aSilentCopyDoesNotFreezeTheWindow()
    {
        m_runner->setWaitsForTesting(X11Runner::kCopyWaitMs, kPatientMs); // the copy's wait runs out
        QGuiApplication::clipboard()->setText(QStringLiteral("USER"));
        QProcess editor;
        editor.start(QStringLiteral(HELPER_SILENT_OWNER), {QStringLiteral("--on-copy-key")});
        QVERIFY(editor.waitForReadyRead(10000));
        xdotool({"search", "--sync", "--name", "tavrelune-silent-editor", "windowfocus", "--sync"});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("clipboard could not be read")));
        // The longest the window's loop went without turning; an owner's silence lasts seconds.
        qint64 longest = 0;
        QElapsedTimer sinceTurn;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { longest = std::max(longest, sinceTurn.restart()); });
        sinceTurn.start();
        ticker.start(10);
        pressAndWait(QStringLiteral("alt+1"));
        ticker.stop();
        QVERIFY2(longest < 2500, qPrintable(QStringLiteral("the window stood still for %1 ms").arg(longest)));
        QCOMPARE(m_target->scripts, QStringList());
        QCOMPARE(clipboardText(), QStringLiteral("USER"));
        editor.kill();
        editor.waitForFinished();
        xdotool({"search", "--sync", "--name", "tavrelune-test-editor", "windowfocus", "--sync"});
    }

    // The snippet key sends what the editor copies, never the clipboard another program held
    // before; that clipboard comes back whole.
    void snippetKeySendsTheSelection_data()
    {
        QTest::addColumn<QString>("ownerKind");
        QTest::addColumn<QString>("selection");
        QTest::newRow("plain text") << "text"
                                    << "the selection\nline 2";
        QTest::newRow("text, html, picture and files") << "rich"
                                                       << "SEL rich";
        QTest::newRow("a big selection, in pieces") << "text"
                                                    << "BIG" + QString(3 * 1024 * 1024, QLatin1Char('x'));
    }
    void snippetKeySendsTheSelection()
    {
        QFETCH(QString, ownerKind);
        QFETCH(QString, selection);
        QVERIFY(TestSupport::writeFile(path("selection"), selection.toUtf8()));
        QProcess owner;
        owner.start(QStringLiteral(HELPER_EDITOR), {QStringLiteral("--owner"), ownerKind});
        QVERIFY(owner.waitForReadyRead(10000));
        QTRY_COMPARE_WITH_TIMEOUT(clipboardText(), QStringLiteral("OLD CLIPBOARD"), 10000);
        QProcess editor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TAVRELUNE_EDITOR_TITLE"), QStringLiteral("tavrelune-snippet-editor"));
        editor.setProcessEnvironment(env);
        editor.start(QStringLiteral(HELPER_EDITOR), {"@" + path("selection")});
        QVERIFY(editor.waitForReadyRead(10000));
        xdotool({"search", "--sync", "--name", "tavrelune-snippet-editor", "windowfocus", "--sync"});

        pressAndWait(QStringLiteral("ctrl+3"));
        QByteArray logged; // the editor logs each copy
        QTRY_VERIFY2((logged += editor.readAllStandardOutput()).contains("copied"), logged.constData());
        if (selection.size() < PasteHandOver::defaultPieceBytes) {
            QTRY_COMPARE(m_target->scripts, QStringList{pasted(ContentTexts::snippet(selection))});
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(m_target->scripts.size() > 1 &&
                                         m_target->scripts.constLast().contains(QStringLiteral("text:joined")),
                                     30000);
            QVERIFY(m_target->scripts.constFirst().contains(QStringLiteral("[\"\\nBIGxxx")));
            QVERIFY(!m_target->scripts.join(QString()).contains(QStringLiteral("OLD CLIPBOARD")));
        }
        // The user's clipboard is back as it was, every format of it.
        const QMimeData *back = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        QVERIFY(back);
        QCOMPARE(back->text(), QStringLiteral("OLD CLIPBOARD"));
        if (ownerKind == QLatin1String("rich")) {
            QVERIFY(back->html().contains(QStringLiteral("<b>OLD</b>")));
            QCOMPARE(back->urls(), QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/old.txt"))});
            QImage picture;
            QVERIFY(picture.loadFromData(back->data(QStringLiteral("image/png")), "PNG"));
            QCOMPARE(picture.size(), QSize(3, 2));
            QCOMPARE(picture.pixelColor(1, 1), QColor(Qt::blue));
        }
        editor.kill();
        editor.waitForFinished();
        owner.kill();
        owner.waitForFinished();
        xdotool({"search", "--sync", "--name", "tavrelune-test-editor", "windowfocus", "--sync"});
    }

    // The selection-and-file key keeps the selection on the clipboard until the saved file is
    // sent, then gives the user's clipboard back.
    void selectedAndAllSendsTheSelectionWithTheSavedFile()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("USER"));
        xdotool({"key", "ctrl+5"});
        QTRY_COMPARE_WITH_TIMEOUT(s_pending.purpose, PressedShortCutKeyPurpose::selectedAndAll, 10000);
        QSignalSpy finished(m_runner, &X11Runner::requestFinished);
        saveAndMatch(QStringLiteral("b.txt"), "saved");
        QTRY_COMPARE(m_target->scripts, QStringList{pasted(QStringLiteral("\nSEL") + blockOf("b.txt", "saved"))});
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(clipboardText(), QStringLiteral("USER"));
    }

    void keysWithoutModifierAreNotHeld()
    {
        std::optional<ChannelReply> reply;
        m_channel.app().invokeMethod(QStringLiteral("updateSnippetShortcut"),
                                     QVariantMap{{QStringLiteral("shortcut"), QStringLiteral("C")}},
                                     [&reply](const ChannelReply &r) { reply = r; });
        m_channel.app().invokeMethod(QStringLiteral("updateAllCodeShortcut"),
                                     QVariantMap{{QStringLiteral("shortcut"), QStringLiteral("F9")}});
        QTRY_VERIFY(reply.has_value());
        QTRY_COMPARE(m_runner->grabbedKeys(), QStringList({"Alt + 1", "Alt + 2", "Alt + 3", "F9", "Ctrl + 5"}));
    }
};

QTEST_MAIN(TestX11Runner)
#include "tst_x11runner.moc"
