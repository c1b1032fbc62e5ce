#include "FakeRunner.h"
#include "FakeScriptTarget.h"
#include "TestSupport.h"
#include "common/AppConfig.h"
#include "send/ContentSender.h"
#include "send/ContentTexts.h"
#include "send/FolderStructure.h"
#include "send/NativeRequestChannel.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

// Which sender a row runs.
enum Request {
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

class TestContentSender : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    NativeChannel m_channel;
    FakeScriptTarget m_activeTab;
    FakeClipboard m_clipboardText;
    ContentSender m_sender{m_activeTab, m_clipboardText, m_channel.app()};
    FakeScriptTarget *m_target = &m_activeTab;
    FakeClipboard *m_clipboard = &m_clipboardText;

    QString path(const QString &name) const { return m_tmp.filePath(name); }
    QString block(const QString &name, const QString &content) const
    {
        return ContentTexts::fileBlock(path(name), content, QStringLiteral("LBL"));
    }
    static QString paste(const QString &text, bool appendToEnd)
    {
        return ContentTexts::pasteScript(ContentTexts::jsonStringLiteral(text), appendToEnd);
    }

    // Runs one request to its end.
    void run(Request request, const QString &argument)
    {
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
        QVERIFY(TestSupport::writeFile(path("q\"b\\.txt"), "be\"ta"));
        QVERIFY(TestSupport::writeFile(path("d/x.txt"), "ex"));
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
        QTest::newRow("two files among blank lines")
            << int(contentRequest) << QString() << QVariant(QStringLiteral("  ") + a + "\r\n\r\n   \r\n" + b + "\r\n")
            << QStringList{paste(block("a.txt", "alpha") + block("q\"b\\.txt", "be\"ta"), true)};
        QTest::newRow("folder first, then the file")
            << int(contentRequest) << QString() << QVariant(d + "\n" + a + "\n" + path("nothing"))
            << QStringList{paste(block("d/x.txt", "ex"), false), paste(block("a.txt", "alpha"), true)};
        QTest::newRow("nothing that exists")
            << int(contentRequest) << QString() << QVariant(path("no1") + "\n" + path("no2")) << QStringList();
        QTest::newRow("empty clipboard") << int(contentRequest) << QString() << QVariant(QString()) << QStringList();
        QTest::newRow("no clipboard text") << int(pathRequest) << QString() << QVariant() << QStringList();
        QTest::newRow("two paths in one reference")
            << int(pathRequest) << QString() << QVariant(a + "\n" + path("gone") + "\n" + d)
            << QStringList{paste("[[" + a + "\n" + d + "]]\n", false)};
        QTest::newRow("structures one by one")
            << int(structureRequest) << QString() << QVariant(path("empty") + "\n" + a + "\n" + d)
            << QStringList{paste(*FolderStructure::text(path("empty"), "LBL"), false),
                           paste(*FolderStructure::text(d, "LBL"), false)};
        QTest::newRow("empty snippet") << int(snippetRequest) << QString() << QVariant(QString())
                                       << QStringList{paste("\n\n", true)};
        QTest::newRow("snippet without text") << int(snippetRequest) << QString() << QVariant() << QStringList();
        QTest::newRow("whole file") << int(sendAll) << a << QVariant()
                                    << QStringList{paste(block("a.txt", "alpha"), true)};
        QTest::newRow("whole file, empty path") << int(sendAll) << QString() << QVariant() << QStringList();
        QTest::newRow("selection and file") << int(sendSelectedAndAll) << a << QVariant(QStringLiteral("sel"))
                                            << QStringList{paste("\nsel" + block("a.txt", "alpha"), true)};
        QTest::newRow("selection and missing file")
            << int(sendSelectedAndAll) << path("gone") << QVariant(QStringLiteral("sel")) << QStringList();
        QTest::newRow("scroll to file sends nothing") << int(sendScrollToFile) << a << QVariant() << QStringList();
        QTest::newRow("none sends nothing") << int(sendNone) << a << QVariant() << QStringList();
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
        m_clipboard->value = clipboard.isNull() ? std::nullopt : std::optional<QString>(clipboard.toString());
        FakeRunner runner(m_channel);

        run(Request(request), argument);
        QCOMPARE(m_target->scripts, scripts);
        // Only a selected-and-all send gives the clipboard back, even when it sent nothing.
        QCOMPARE(runner.restores().size(), request == sendSelectedAndAll && !argument.isEmpty() ? 1 : 0);
    }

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

    // A big file reaches the page as pieces, none of them the whole call: a call of tens of
    // megabytes handed to the web view at once holds the window for seconds.
    void aBigFileGoesInPieces()
    {
        const QByteArray line(99, 'x');
        QVERIFY(TestSupport::writeFile(path("big.txt"), QByteArray(line + '\n').repeated(30000)));
        m_target->scripts.clear();
        run(sendAll, path("big.txt"));
        QVERIFY2(m_target->scripts.size() > 1, qPrintable(QString::number(m_target->scripts.size())));
        for (const QString &script : std::as_const(m_target->scripts))
            QVERIFY(script.size() < 2'500'000);
        QVERIFY(m_target->scripts.constLast().contains(QStringLiteral("pasteContentIntoTextarea({ text:")));
        QVERIFY(m_target->scripts.constLast().endsWith(QStringLiteral("appendToEnd: true})")));
    }

    void nothingReachesAPageThatIsNotThere()
    {
        m_target->scripts.clear();
        m_target->active = false;
        m_clipboard->value = path("a.txt");
        run(contentRequest, {});
        run(folderMenu, path("d"));
        m_sender.pastePathIntoChat(path("a.txt"));
        m_target->active = true;
        QCOMPARE(m_target->scripts, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestContentSender)
#include "tst_contentsender.moc"
