#include "RecordingAnswerHandlers.h"
#include "TestLog.h"
#include "browser/FavouritesStore.h"
#include "browser/PageScript.h"
#include "browser/PageScriptInjector.h"
#include "browser/ui/BrowserAreaServices.h"
#include "browser/ui/PageBridge.h"
#include "browser/ui/PageDialogSheet.h"
#include "browser/ui/WebViewPage.h"

#include <QHttpServer>
#include <QPushButton>
#include <QWebEnginePage>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QStringList s_log;
void captureLog(const QString &line)
{
    s_log.append(line);
}

// A page script written from the page contract alone: the three page functions and posts to the
// tab's handler. `post` is left where the test's own script can reach it.
const char *kContractScript = R"JS(var browserID = 0;
(function () {
  var bridge = window.tavreluneBridge;
  window.post = function (message) {
    message.browser_id = browserID;
    bridge.callHandler('ping-pong', message);
  };
  window.checkIfInjected = function () { post({event: 'check_injected'}); };
  window.pasteContentIntoTextarea = function (options) {
    document.getElementById('box').value += options.text;
  };
  window._updateInsertedEntityOfTextArea = function (list) {};
  checkIfInjected();
})();)JS";

// A plain page whose own scripts redefine JSON.parse and take the names the bridge's pieces use.
const char *kPlainPage = "<html><head><title>Plain</title><script>JSON.parse = function () { return {}; };"
                         "window.tavreluneBridge = 1; window.post = 2;</script></head>"
                         "<body><textarea id=\"box\"></textarea></body></html>";
// Its sandboxed frame says the same thing again and again, answered or not.
const char *kSandboxedPage = "<html><head><title>Sandboxed</title></head><body><iframe "
                             "sandbox=\"allow-scripts allow-modals\" srcdoc=\"<script>for (var i = 0; i < 30; ++i) "
                             "alert('Your session expired ' + i);</script>\"></iframe></body></html>";
} // namespace

// The page bridge against a page that is not the demo chat, driven by a contract-only script: a
// long call outlives navigations that keep the page, each call is taken as the page made it, the
// script's own questions are put to the user, and a page's messages leave with it.
class TestPageContract : public QObject
{
    Q_OBJECT
    QHttpServer m_server;
    QString m_base;
    FavouritesStore m_favourites;
    RecordingAnswerHandlers m_handlers;
    BrowserAreaServices m_services{m_favourites, &m_handlers};

    std::unique_ptr<WebViewPage> openPage(int tabId, const QString &path)
    {
        auto page = std::make_unique<WebViewPage>(tabId, QUrl(m_base + path), WebViewPage::Callbacks(), m_services);
        page->resize(600, 500);
        page->show();
        return page;
    }
    static void waitInjected(WebViewPage *page)
    {
        QTRY_VERIFY_WITH_TIMEOUT(PageBridge::of(page)->injector()->injected(), 30000);
    }
    // A block of `chars` characters, in the page's own words.
    static QString blockJs(const QString &path, int chars)
    {
        return u"{filePath: '"_s + path + u"', targetString: 'x'.repeat("_s + QString::number(chars) + u"), url: ''}"_s;
    }

private slots:
    void initTestCase()
    {
        TestLog::setSink(captureLog);
        PageScript::setGenericJSForTesting(QString::fromUtf8(kContractScript));
        m_server.route(u"/plain"_s, [] { return QString::fromUtf8(kPlainPage); });
        m_server.route(u"/sandboxed"_s, [] { return QString::fromUtf8(kSandboxedPage); });
        m_server.route(u"/no-content"_s,
                       [] { return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent); });
        const quint16 port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        m_base = u"http://127.0.0.1:"_s + QString::number(port);
    }
    void cleanupTestCase() { TestLog::setSink(nullptr); }

    // A 300 K answer, then a navigation the page contract itself names (and the program cancels),
    // then one answered with no content: both calls arrive whole.
    void aLongCallOutlivesNavigationsThatKeepThePage()
    {
        auto page = openPage(5, u"/plain"_s);
        waitInjected(page.get());
        m_handlers.applied.clear();
        m_handlers.saved.clear();
        page->evaluate(u"post({event: 'answering_or_answered', answering_status: true, user_prompt: 'p', blocks: ["_s +
                       blockJs(u"/work/a.py"_s, 100000) + u", "_s + blockJs(u"/work/b.py"_s, 100000) + u", "_s +
                       blockJs(u"/work/c.py"_s, 100000) +
                       u"]}); location.href = 'my-app://notifier/%7B%22event%22%3A%22done%22%7D';"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_handlers.applied.size(), 1, 30000);
        const QList<AnswerCodeBlock> blocks = m_handlers.applied.constFirst().second.blocks;
        QCOMPARE(blocks.size(), 3);
        QCOMPARE(blocks.at(2).filePath, u"/work/c.py"_s);
        QCOMPARE(blocks.at(2).targetString, QString(100000, u'x'));

        page->evaluate(u"post({event: 'save_button', filePath: '/work/long', targetString: 'y'.repeat(300000), "
                       u"url: ''}); location.href = '/no-content';"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_handlers.saved.size(), 1, 30000);
        QCOMPARE(m_handlers.saved.constFirst().targetString, QString(300000, u'y'));
        QCOMPARE(s_log.filter(u"Dropped"_s), QStringList());
    }

    // Calls queued behind a long one are the page's messages as they were when it posted them.
    void aCallIsTakenAsItWasPosted()
    {
        auto page = openPage(6, u"/plain"_s);
        waitInjected(page.get());
        m_handlers.applied.clear();
        m_handlers.saved.clear();
        page->evaluate(u"post({event: 'save_button', filePath: '/work/report', targetString: 'r'.repeat(200000), "
                       u"url: ''});"
                       u"var collected = ["_s +
                       blockJs(u"/work/answer.py"_s, 10) +
                       u"];"
                       u"post({event: 'answering_or_answered', answering_status: true, user_prompt: 'first prompt', "
                       u"blocks: collected});"
                       u"collected.length = 0;"
                       u"var message = {event: 'save_button', filePath: '/work/first', targetString: '', url: ''};"
                       u"post(message); message.filePath = '/work/changed after posting';"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_handlers.saved.size(), 2, 30000);
        QCOMPARE(m_handlers.saved.at(0).filePath, u"/work/report"_s);
        QCOMPARE(m_handlers.saved.at(1).filePath, u"/work/first"_s);
        QCOMPARE(m_handlers.applied.size(), 1);
        QCOMPARE(m_handlers.applied.constFirst().second.blocks.size(), 1);
        QCOMPARE(m_handlers.applied.constFirst().second.blocks.constFirst().filePath, u"/work/answer.py"_s);
    }

    // The page script's confirm() waits for the user's answer on the tab's sheet, which names the
    // origin that asks.
    void thePageScriptsQuestionIsPutToTheUser()
    {
        auto page = openPage(7, u"/plain"_s);
        waitInjected(page.get());
        m_handlers.saved.clear();
        page->evaluate(u"var answer = confirm('Apply the answer?');"
                       u"post({event: 'save_button', filePath: '/work/confirmed-' + answer, targetString: '', "
                       u"url: ''});"_s);
        PageDialogSheet *sheet = page->dialogSheet();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->shownText(), u"Apply the answer?"_s, 30000);
        QCOMPARE(sheet->titleText(), m_base + u" says"_s);
        QVERIFY(sheet->cancelButton()->isVisible());
        sheet->okButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_handlers.saved.size(), 1, 30000);
        QCOMPARE(m_handlers.saved.constFirst().filePath, u"/work/confirmed-true"_s);
        QVERIFY(!sheet->isVisible());
    }

    // A page's waiting messages are not shown over the next page of the tab.
    void aPagesMessagesLeaveWithIt()
    {
        auto page = openPage(8, u"/sandboxed"_s);
        PageDialogSheet *sheet = page->dialogSheet();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->shownText(), u"Your session expired 0"_s, 30000);
        QCOMPARE(sheet->titleText(), u"An embedded page on "_s + m_base + u" says"_s);
        QTRY_COMPARE(sheet->waitingCount(), PageDialogSheet::kMaxWaiting);
        page->page()->load(QUrl(m_base + u"/plain"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isVisible(), 30000);
        QCOMPARE(sheet->waitingCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(page->page()->title(), u"Plain"_s, 30000);
        QVERIFY(!sheet->isVisible());
    }
};

QTEST_MAIN(TestPageContract)
#include "tst_pagecontract.moc"
