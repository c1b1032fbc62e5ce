#include "FakeRunner.h"
#include "TestSupport.h"
#include "browser/FavouritesStore.h"
#include "browser/ui/BrowserAreaServices.h"
#include "browser/ui/PageDialogSheet.h"
#include "browser/ui/WebViewPage.h"
#include "common/AppConfig.h"
#include "page/ScriptTarget.h"
#include "send/ContentSender.h"
#include "send/ContentTexts.h"
#include "send/NativeChannel.h"
#include "send/PasteHandOver.h"

#include <QHttpServer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const char kChatPage[] = "<html><head><title>Chat</title></head><body><textarea id=\"box\"></textarea></body></html>";

// Two tabs of the browser area, as its target finds them; the test says which one is active.
class Tabs : public ScriptTarget
{
public:
    bool hasActiveWebView() const override { return pages.value(active); }
    int activeTabId() const override { return active; }
    void evaluateInActiveTab(const QString &script) override { evaluateInTab(active, script); }
    bool evaluateInTab(int tabId, const QString &script) override
    {
        WebViewPage *page = pages.value(tabId);
        if (page)
            page->evaluate(script);
        return page;
    }
    void evaluateInTabThen(int tabId, const QString &script, std::function<void(bool)> taken) override
    {
        ++handed[tabId];
        if (WebViewPage *page = pages.value(tabId))
            page->evaluateThen(script, std::move(taken));
        else
            taken(false);
    }
    QHash<int, WebViewPage *> pages;
    QHash<int, int> handed; // evaluations handed to each tab
    int active = 1;
};
} // namespace

// Sends into real pages: a page held by its own alert holds only the sends into its tab, and a
// paste the page cannot take is told and leaves nothing behind in it.
class TestSendIntoTabs : public QObject
{
    Q_OBJECT
    QHttpServer m_server;
    FavouritesStore m_favourites;
    BrowserAreaServices m_services{m_favourites};
    QTemporaryDir m_tmp;
    Tabs m_tabs;
    FakeClipboard m_clipboard;
    NativeChannel m_channel;
    ContentSender m_sender{m_tabs, m_clipboard, m_channel.app()};
    std::unique_ptr<WebViewPage> m_held;
    std::unique_ptr<WebViewPage> m_free;
    QString m_base;

    static QVariant evaluate(WebViewPage *page, const QString &script, bool inScriptWorld = true)
    {
        QVariant result;
        bool done = false;
        const auto keep = [&](const QVariant &v) {
            result = v;
            done = true;
        };
        if (inScriptWorld)
            page->page()->runJavaScript(script, WebViewPage::scriptWorld(), keep);
        else
            page->page()->runJavaScript(script, keep);
        return QTest::qWaitFor([&done] { return done; }, 60000) ? result : QVariant(u"<no answer>"_s);
    }
    std::unique_ptr<WebViewPage> openChat(int tabId)
    {
        auto page =
            std::make_unique<WebViewPage>(tabId, QUrl(m_base + u"/chat"_s), WebViewPage::Callbacks(), m_services);
        page->resize(400, 300);
        page->show();
        [&] { QTRY_COMPARE_WITH_TIMEOUT(page->page()->title(), u"Chat"_s, 30000); }();
        // What the page script does with a paste, in the world it runs in.
        evaluate(page.get(), u"globalThis.pasteContentIntoTextarea = function (call) {"
                             u" document.getElementById('box').value += call.text; }; 1"_s);
        m_tabs.pages.insert(tabId, page.get());
        return page;
    }
    QString box(WebViewPage *page) { return evaluate(page, u"document.getElementById('box').value"_s).toString(); }
    QString file(const QString &name, qsizetype lines)
    {
        QByteArray body;
        for (qsizetype i = 0; i < lines; ++i)
            body += "line " + QByteArray::number(i) + " \"q\" \\ \xc3\xa9 \xf0\x9f\x98\x80\n";
        const QString path = m_tmp.filePath(name);
        [&] { QVERIFY(TestSupport::writeFile(path, body)); }();
        return path;
    }
    QString block(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return ContentTexts::fileBlock(path, QString::fromUtf8(f.readAll()), u"LBL"_s);
    }

private slots:
    void initTestCase()
    {
        AppConfig::setOverride(u"instructionLabel"_s, u"LBL"_s);
        m_server.route(u"/chat"_s, [] { return QHttpServerResponse("text/html", kChatPage); });
        const quint16 port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        m_base = u"http://127.0.0.1:"_s + QString::number(port);
        m_held = openChat(1);
        m_free = openChat(2);
    }

    void cleanupTestCase()
    {
        m_tabs.pages.clear();
        m_held.reset();
        m_free.reset();
    }

    // While tab 1's page waits on its alert, a file sent into tab 2 arrives there; the file sent
    // into tab 1 arrives once the user has closed the alert.
    void aPageHeldByItsAlertHoldsOnlyItsTab()
    {
        evaluate(m_held.get(), u"setTimeout(function () { alert('held'); }, 0); 1"_s, false);
        PageDialogSheet *sheet = m_held->dialogSheet();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->shownText(), u"held"_s, 30000);

        const QString big = file(u"big.txt"_s, 100000); // pieces of it wait for the page
        const QString small = file(u"small.txt"_s, 8000);
        bool bigDone = false, smallDone = false;
        QSignalSpy told(&m_sender, &ContentSender::sendFailed);
        m_tabs.active = 1;
        m_sender.sendAllForFile(big, [&bigDone] { bigDone = true; });
        m_tabs.active = 2;
        m_sender.sendAllForFile(small, [&smallDone] { smallDone = true; });
        QTRY_VERIFY_WITH_TIMEOUT(smallDone, 60000);
        QCOMPARE(box(m_free.get()), block(small));
        // Tab 1's page is still held.
        QVERIFY(sheet->isVisible());
        QVERIFY(!bigDone);

        sheet->okButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(bigDone, 60000);
        QCOMPARE(box(m_held.get()), block(big));
        QCOMPARE(told.size(), 0);
    }

    // A page held past the limit: the user is told the file was not sent, and the page, once
    // the alert is closed, pastes nothing of it.
    void aPageThatWakesAfterTheLimitPastesNothing()
    {
        evaluate(m_held.get(), u"document.getElementById('box').value = ''; 1"_s);
        evaluate(m_held.get(), u"setTimeout(function () { alert('slow'); }, 0); 1"_s, false);
        PageDialogSheet *sheet = m_held->dialogSheet();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->shownText(), u"slow"_s, 30000);
        PasteHandOver::setPieceTimeoutForTesting(2000);
        const QString small = file(u"late.txt"_s, 10);
        QSignalSpy told(&m_sender, &ContentSender::sendFailed);
        bool done = false;
        m_tabs.active = 1;
        m_sender.sendAllForFile(small, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        PasteHandOver::setPieceTimeoutForTesting(0);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toString(), ContentSender::notTakenMessage(small));
        sheet->okButton()->click();
        // Evaluations run in order: this one runs after the late paste had its turn.
        QCOMPARE(box(m_held.get()), QString());
    }

    // A paste in pieces whose call fails (no page script yet) is told once, and the page keeps
    // none of its pieces; so is one into a tab closed while its page was held.
    void aPasteThatCannotFinishIsToldAndLeavesNothing()
    {
        evaluate(m_free.get(), u"delete globalThis.pasteContentIntoTextarea; 1"_s);
        const QString big = file(u"unpasted.txt"_s, 100000);
        QSignalSpy told(&m_sender, &ContentSender::sendFailed);
        bool done = false;
        m_tabs.active = 2;
        m_sender.sendAllForFile(big, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.at(0).at(0).toString(), ContentSender::notTakenMessage(big));
        QCOMPARE(evaluate(m_free.get(), u"globalThis.tavrelunePastePieces.length"_s), QVariant(0));

        evaluate(m_held.get(), u"setTimeout(function () { alert('again'); }, 0); 1"_s, false);
        QTRY_COMPARE_WITH_TIMEOUT(m_held->dialogSheet()->shownText(), u"again"_s, 30000);
        const QString lost = file(u"lost.txt"_s, 100000);
        done = false;
        m_tabs.active = 1;
        const int before = m_tabs.handed.value(1);
        m_sender.sendAllForFile(lost, [&done] { done = true; });
        QTRY_VERIFY_WITH_TIMEOUT(m_tabs.handed.value(1) > before, 30000); // on its way to the held page
        m_tabs.pages.remove(1);
        m_held.reset();
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        QCOMPARE(told.size(), 2);
        QCOMPARE(told.at(1).at(0).toString(), ContentSender::notTakenMessage(lost));
    }
};

QTEST_MAIN(TestSendIntoTabs)
#include "tst_sendintotabs.moc"
