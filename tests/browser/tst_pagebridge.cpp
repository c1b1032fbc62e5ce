#include "DemoChatRoutes.h"
#include "InProcessStandin.h"
#include "RecordingAnswerHandlers.h"
#include "TestLog.h"
#include "TestSupport.h"
#include "account/CryptoService.h"
#include "account/SessionStore.h"
#include "browser/FavouritesStore.h"
#include "browser/PageScript.h"
#include "browser/PageScriptInjector.h"
#include "browser/ui/BrowserAreaServices.h"
#include "browser/ui/PageBridge.h"
#include "browser/ui/PageBridgeEndpoint.h"
#include "browser/ui/WebViewPage.h"
#include "page/ScriptTarget.h"
#include "send/ContentTexts.h"
#include "send/FolderContents.h"
#include "send/PasteHandOver.h"
#include "send/ui/InsertedEntityBar.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QtConcurrent>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QStringList s_log;
void captureLog(const QString &line)
{
    s_log.append(line);
}

// The test's tab, as the browser area's target would find it.
class OneTab : public ScriptTarget
{
public:
    explicit OneTab(WebViewPage *page) : m_page(page) {}
    bool hasActiveWebView() const override { return true; }
    void evaluateInActiveTab(const QString &script) override { m_page->evaluate(script); }
    int activeTabId() const override { return m_page->tabId(); }
    void evaluateInTabThen(int, const QString &script, std::function<void(bool)> taken) override
    {
        ++evaluations;
        m_page->evaluateThen(script, std::move(taken));
    }
    int evaluations = 0;

private:
    WebViewPage *m_page;
};
} // namespace

// One tab on the stand-in's demo chat page, with the page script fetched from the stand-in.
class TestPageBridge : public QObject
{
    Q_OBJECT
    std::unique_ptr<StandinServer> m_standin;
    RecordingAnswerHandlers *m_handlers = nullptr;
    FavouritesStore m_favourites;
    ScriptTarget m_noActiveTab;
    WebViewPage *m_page = nullptr;
    QString m_chatUrl;
    QTemporaryDir m_dir;

    PageScriptInjector *injector() const { return PageBridge::of(m_page)->injector(); }
    QVariant evaluateInMainWorld(const QString &script, int timeoutMs = 5000)
    {
        QVariant result;
        bool done = false;
        m_page->page()->runJavaScript(script, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(done, timeoutMs); }();
        return result;
    }
    // A real mouse click on the page, which the page sees as trusted.
    void clickLikeAUser(const QString &element)
    {
        const QVariantList xy =
            evaluateInMainWorld(u"(function(){var e="_s + element +
                                u";e.scrollIntoView({block:'center'});var r=e.getBoundingClientRect();"
                                u"return [r.x+r.width/2,r.y+r.height/2];})()"_s)
                .toList();
        QCOMPARE(xy.size(), 2);
        QTest::mouseClick(m_page->view()->focusProxy(), Qt::LeftButton, {}, QPoint(xy.at(0).toInt(), xy.at(1).toInt()));
    }

private slots:
    void initTestCase()
    {
        TestLog::setSink(captureLog);
        m_standin = startInProcessStandin();
        QVERIFY(m_standin);
        CryptoService::resetForTesting();
        OrderedJson claims = OrderedJson::object();
        claims["kind"] = "session";
        claims["sub"] = "1001";
        currentSession().jwt = m_standin->tokens.sign(claims, 3600);

        bool fetched = false;
        PageScript::_fetchGenericJS(this, [&fetched] { fetched = true; });
        QTRY_VERIFY(fetched);
        QCOMPARE(PageScript::genericJS(), QString::fromUtf8(DemoChatRoutes::pageScript()));

        m_handlers = new RecordingAnswerHandlers;
        BrowserAreaServices services{m_favourites};
        services.answerHandlers = m_handlers;
        services.insertedEntityBar = [this](int, WebViewPage *page) -> QWidget * {
            auto *bar = new InsertedEntityBar(m_noActiveTab, page);
            bar->followPage(page->page());
            return bar;
        };
        PageScriptInjector::setWatchdogTimingForTesting(1000, 500);

        m_chatUrl = m_standin->baseUrl() + u"/demo/chat"_s;
        m_page = new WebViewPage(5, QUrl(m_chatUrl), {}, services);
        m_page->resize(900, 700);
        m_page->show();
    }

    void cleanupTestCase()
    {
        delete m_page;
        delete m_handlers;
        TestLog::setSink(nullptr);
    }

    void theTabsCopyIsInjectedAtLoadStop()
    {
        QVERIFY(injector()->tabScript().contains(u"var browserID = 5;"_s));
        QVERIFY(injector()->tabScript().contains(u"\"browser_id_5\""_s));
        QTRY_VERIFY_WITH_TIMEOUT(injector()->injected(), 30000);
    }

    void chatBoxEntitiesBecomeChips()
    {
        auto *bar = qobject_cast<InsertedEntityBar *>(m_page->insertedEntityBar());
        QVERIFY(bar);
        const QString path = m_dir.filePath(u"a.py"_s); // chips are made for files that exist
        const QString other = m_dir.filePath(u"b.md"_s);
        QVERIFY(TestSupport::writeFile(path, "print(1)") && TestSupport::writeFile(other, "b"));
        // The file's own text names another file: that is content, not a path reference.
        const QString block =
            ContentTexts::fileBlock(path, u"print(1)  # see [["_s + other + u"]]"_s, u"tavrelune.app"_s);
        m_page->evaluate(ContentTexts::pasteScript(ContentTexts::jsonStringLiteral(block), true));
        QTRY_COMPARE(bar->model()->entities().size(), 1);
        QCOMPARE(bar->model()->entities().constFirst().path, path);
    }

    void aSentPromptIsAnsweredWithItsBlocks()
    {
        QNetworkAccessManager network;
        QNetworkRequest queue(QUrl(m_standin->baseUrl() + u"/demo/scripted-answer"_s));
        queue.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = network.post(queue, R"json({"text":"Here it is","blocks":[
            {"path":"/work/a.py","content":"print(1)\nprint(2)","label":"tavrelune.app"},
            {"path":"/work/b.js","content":"let b = 2;","label":"tavrelune.app"}]})json");
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();

        const QString prompt = evaluateInMainWorld(u"composedText()"_s).toString();
        QVERIFY(prompt.contains(u"[["_s + m_dir.filePath(u"a.py"_s) + u"]] is a file."_s));
        s_log.clear();
        evaluateInMainWorld(u"document.getElementById('send').click()"_s);

        QTRY_COMPARE_WITH_TIMEOUT(m_handlers->applied.size(), 1, 30000);
        const QStringList statusLines = s_log.filter(QRegularExpression(u"^answer(ing|ed)$"_s));
        QCOMPARE(statusLines, (QStringList{u"answering"_s, u"answered"_s}));
        QCOMPARE(m_page->userPrompt(), prompt);
        QCOMPARE(m_handlers->applied.constFirst().first.userPrompt, prompt);
        QCOMPARE(m_page->answeringStatus(), AnsweringStatus::answered);
        const QList<AnswerCodeBlock> expected = {{u"/work/a.py"_s, u"print(1)\nprint(2)"_s, m_chatUrl},
                                                 {u"/work/b.js"_s, u"let b = 2;"_s, m_chatUrl}};
        QCOMPARE(m_handlers->applied.constFirst().second.blocks, expected);
    }

    void pageButtonsHandOverTheirBlock()
    {
        // A script on the page cannot press them for the user.
        evaluateInMainWorld(u"document.querySelectorAll('.tavrelune-save_button')[1].click();"
                            u"document.querySelectorAll('.tavrelune-diff_button')[0].click();"_s);
        clickLikeAUser(u"document.querySelectorAll('.tavrelune-save_button')[1]"_s);
        clickLikeAUser(u"document.querySelectorAll('.tavrelune-diff_button')[0]"_s);
        QTRY_COMPARE(m_handlers->saved.size(), 1);
        QTRY_COMPARE(m_handlers->diffed.size(), 1);
        QCOMPARE(m_handlers->saved.constFirst().filePath, u"/work/b.js"_s);
        QCOMPARE(m_handlers->diffed.constFirst().targetString, u"print(1)\nprint(2)"_s);
    }

    // The chat site's own scripts see neither the bridge object nor the channel transport.
    void theSitesScriptsCannotReachTheBridge()
    {
        const QString attempt = uR"js(
            (function () {
              var msg = {browser_id: 5, event: 'save_button', filePath: '/from/main', targetString: 'x', url: ''};
              try { window.tavreluneBridge.callHandler('browser_id_5', msg); } catch (e) {}
              try {
                qt.webChannelTransport.send(JSON.stringify(
                  {type: 6, object: 'pageBridge', method: 0, args: ['browser_id_5', [msg]], id: 99}));
              } catch (e) {}
              return [typeof window.tavreluneBridge, typeof qt, typeof window.checkIfInjected].join(',');
            })())js"_s;
        QCOMPARE(evaluateInMainWorld(attempt).toString(), u"undefined,undefined,undefined"_s);
        // A call from the bridge's own world, made afterwards, arrives; the one before never does.
        m_page->evaluate(u"window.tavreluneBridge.callHandler('browser_id_5', {browser_id: 5, "
                         u"event: 'save_button', filePath: '/from/app', targetString: 'y', url: ''});"_s);
        QTRY_COMPARE(m_handlers->saved.size(), 2);
        QCOMPARE(m_handlers->saved.constLast().filePath, u"/from/app"_s);
    }

    // A call too long for one channel message goes in pieces and arrives whole, a character cut
    // by a piece's end included, before the short call made after it.
    void aLongCallArrivesWholeBeforeTheNextOne()
    {
        const int before = int(m_handlers->saved.size());
        m_page->evaluate(uR"js(
            (function () {
              var msg = {browser_id: 5, event: 'save_button', filePath: '/long', targetString: '', url: ''};
              var head = JSON.stringify([msg]).indexOf('targetString') + 15; // where the text starts
              msg.targetString = 'a'.repeat(PIECE - 1 - head) + '\u{1F600}'.repeat(1000) + 'b'.repeat(300000);
              window.tavreluneBridge.callHandler('browser_id_5', msg);
              window.tavreluneBridge.callHandler('browser_id_5', {browser_id: 5, event: 'save_button',
                                                                  filePath: '/short', targetString: '', url: ''});
            })();)js"_s.replace(u"PIECE"_s, QString::number(PageBridgeEndpoint::kPieceChars)));
        QTRY_COMPARE_WITH_TIMEOUT(m_handlers->saved.size(), before + 2, 30000);
        const QString face = u"\U0001F600"_s;
        const AnswerCodeBlock &received = m_handlers->saved.at(before);
        QCOMPARE(received.filePath, u"/long"_s);
        const qsizetype head = received.targetString.indexOf(face);
        QVERIFY(head > 0);
        QVERIFY(received.targetString == QString(head, u'a') + face.repeated(1000) + QString(300000, u'b'));
        QCOMPARE(m_handlers->saved.at(before + 1).filePath, u"/short"_s);
    }

    void aSilentPageIsInjectedAgain()
    {
        s_log.clear();
        m_page->evaluate(u"window.checkIfInjected = function () {};"_s);
        QTRY_VERIFY_WITH_TIMEOUT(s_log.contains(u"JS not responding \u2013 re-injecting for browser 5"_s), 30000);
        // The copy evaluated again answers at once.
        QTRY_VERIFY(injector()->injected());
    }

    // A call made as the document is created, long before the channel is connected, waits.
    void callsBeforeTheChannelIsReadyWait()
    {
        QWebEngineScript early;
        early.setInjectionPoint(QWebEngineScript::DocumentCreation);
        early.setWorldId(WebViewPage::scriptWorld());
        early.setSourceCode(u"window.tavreluneBridge.callHandler('browser_id_5', {browser_id: 5, "
                            u"event: 'save_button', filePath: '/early', targetString: '', url: ''});"_s);
        m_page->page()->scripts().insert(early);
        m_page->page()->triggerAction(QWebEnginePage::Reload);
        QTRY_VERIFY_WITH_TIMEOUT(!m_handlers->saved.isEmpty() && m_handlers->saved.constLast().filePath == u"/early"_s,
                                 30000);
    }

    // Chips belong to the chat box of the page they came from.
    void chipsGoWithTheirPage()
    {
        auto *bar = qobject_cast<InsertedEntityBar *>(m_page->insertedEntityBar());
        const QString path = m_dir.filePath(u"a.py"_s);
        const auto paste = [&] {
            QTRY_VERIFY_WITH_TIMEOUT(injector()->injected(), 30000);
            m_page->evaluate(ContentTexts::pasteScript(
                ContentTexts::jsonStringLiteral(ContentTexts::fileBlock(path, u"print(1)"_s, u"tavrelune.app"_s)),
                true));
            QTRY_VERIFY(!bar->model()->entities().isEmpty());
        };
        paste();
        evaluateInMainWorld(u"history.pushState(null, '', '/demo/chat?conversation=2'); 1"_s);
        QTRY_VERIFY(bar->model()->entities().isEmpty());
        paste();
        m_page->page()->triggerAction(QWebEnginePage::Reload);
        QTRY_VERIFY(bar->model()->entities().isEmpty());
    }

    // A chat box holding thousands of sent files stays responsive: keys typed into it show, and
    // the page reports its entities once when the typing pauses rather than rescanning the whole
    // box and posting every path at each key (which kept the page busy for minutes). The count of
    // reports is the sharp check; the bound on the keys is one a frozen page misses by far.
    void aFullChatBoxStaysResponsive()
    {
        // A page on a loaded machine may take seconds over a full box; a frozen one takes minutes.
        constexpr int kBusyPageMs = 60000;
        auto *bar = qobject_cast<InsertedEntityBar *>(m_page->insertedEntityBar());
        QTRY_VERIFY_WITH_TIMEOUT(injector()->injected(), 30000);
        evaluateInMainWorld(
            u"document.getElementById('attachments').textContent = ''; document.getElementById('prompt').value = ''; 1"_s);
        QTRY_VERIFY(bar->model()->entities().isEmpty());
        const QString folder = m_dir.filePath(u"many"_s);
        const int files = 1000;
        for (int i = 0; i < files; ++i)
            QVERIFY(TestSupport::writeFile(folder + u"/f"_s + QString::number(i) + u".txt"_s,
                                           QByteArray(2000, 'x') + "\n[[not/a/path]]\n"));
        OneTab tab(m_page);
        OneTab *target = &tab;
        QFuture<void> sent =
            QtConcurrent::run([target, folder] { PasteHandOver::pasteFolder(*target, folder, u"LBL"_s, false); });
        QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->model()->entities().size(), files, 60000);
        // The megabytes sit beside the box, as the chat site keeps a big paste: an editable box
        // that holds them is laid out again, and copied to the program, at every key.
        QVERIFY(evaluateInMainWorld(u"document.getElementById('prompt').textLength < 100000"_s, kBusyPageMs).toBool());
        QVERIFY(evaluateInMainWorld(u"composedText().split(' is a file.').length - 1"_s, kBusyPageMs).toInt() == files);

        // Counts the page's reports on the way to the bridge.
        QVariant counting;
        bool wrapped = false;
        m_page->page()->runJavaScript(
            u"(function () { var real = window.tavreluneBridge; window.__reports = 0;"
            u" window.tavreluneBridge = { callHandler: function (name, message) {"
            u" if (message && message.event === 'textarea_value_is_changed') window.__reports++;"
            u" return real.callHandler.apply(real, arguments); } }; return 1; })()"_s,
            WebViewPage::scriptWorld(), [&](const QVariant &v) {
                counting = v;
                wrapped = true;
            });
        QTRY_VERIFY_WITH_TIMEOUT(wrapped, kBusyPageMs);

        m_page->view()->setFocus();
        evaluateInMainWorld(u"document.getElementById('prompt').focus(); 1"_s, kBusyPageMs);
        const QString typed = u"hello"_s;
        QTest::keyClicks(m_page->view()->focusProxy(), typed);
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluateInMainWorld(u"document.getElementById('prompt').value.endsWith('hello')"_s, kBusyPageMs).toBool(),
            kBusyPageMs);
        QTest::qWait(1500); // longer than the page waits before it reads the box again
        QVariant reports;
        bool read = false;
        m_page->page()->runJavaScript(u"window.__reports"_s, WebViewPage::scriptWorld(), [&](const QVariant &v) {
            reports = v;
            read = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(read, kBusyPageMs);
        QVERIFY2(reports.toInt() <= 1, qPrintable(reports.toString()));
        QCOMPARE(bar->model()->entities().size(), files);

        // Removing one chip takes its block, and only its block, out of the box.
        const QString first = bar->model()->entities().constFirst().path;
        bar->model()->removeEntity(0);
        m_page->evaluate(
            InsertedEntityModel::updateScript({InsertedEntity::make(InsertedEntityType::fileContent, first)}));
        QTRY_VERIFY_WITH_TIMEOUT(
            !evaluateInMainWorld(u"composedText().indexOf('[["_s + first + u"]] is a file.') >= 0"_s).toBool(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->model()->entities().size(), files - 1, 30000);

        // Clearing them all takes every block out, the list handed over in pieces as JSON text.
        const QList<InsertedEntity> all = bar->model()->entities();
        QFuture<bool> cleared = QtConcurrent::run([target, &all] {
            return PasteHandOver::callWithText(*target, InsertedEntityModel::kRemovalOpening,
                                               InsertedEntityModel::kRemovalClosing,
                                               InsertedEntityModel::removalList(all), 4096);
        });
        QTRY_VERIFY_WITH_TIMEOUT(cleared.isFinished(), 30000);
        QVERIFY(cleared.result());
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluateInMainWorld(u"composedText().indexOf(' is a file.') < 0"_s, kBusyPageMs).toBool(), 30000);
        evaluateInMainWorld(
            u"document.getElementById('attachments').textContent = ''; document.getElementById('prompt').value = ''; 1"_s,
            kBusyPageMs);
    }

    // A big text reaches the chat box in pieces that the page joins: what lands there is the
    // text itself, and the page lets go of the pieces.
    void aBigTextArrivesWholeInPieces()
    {
        QTRY_VERIFY_WITH_TIMEOUT(injector()->injected(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(evaluateInMainWorld(u"!!document.getElementById('prompt')"_s).toBool(), 30000);
        const QString folder = m_dir.filePath(u"big"_s);
        for (int i = 0; i < 12; ++i) {
            QByteArray body;
            // No "\r": a text area keeps its line breaks as "\n" alone.
            for (int line = 0; line < 40; ++line)
                body += "x = \"q\" + '\\' # \xe2\x80\xa8 \xf0\x9f\x98\x80 \xc3\xa9\t" + QByteArray::number(line) + "\n";
            QVERIFY(TestSupport::writeFile(folder + u"/f"_s + QString::number(i), body));
        }
        const QString text = FolderContents::text(folder, u"LBL"_s);
        evaluateInMainWorld(
            u"document.getElementById('attachments').textContent = ''; document.getElementById('prompt').value = ''; 1"_s);

        OneTab tab(m_page);
        OneTab *target = &tab;
        QFuture<void> sent =
            QtConcurrent::run([target, folder] { PasteHandOver::pasteFolder(*target, folder, u"LBL"_s, false, 1000); });
        QTRY_VERIFY_WITH_TIMEOUT(sent.isFinished(), 30000);
        QVERIFY2(target->evaluations > 5, qPrintable(QString::number(target->evaluations)));
        QTRY_COMPARE(evaluateInMainWorld(u"composedText()"_s).toString(), text);

        QVariant left;
        bool answered = false;
        m_page->page()->runJavaScript(u"globalThis.tavrelunePastePieces.length"_s, WebViewPage::scriptWorld(),
                                      [&](const QVariant &v) {
                                          left = v;
                                          answered = true;
                                      });
        QTRY_VERIFY(answered);
        QCOMPARE(left.toInt(), 0);
    }
};

QTEST_MAIN(TestPageBridge)
#include "tst_pagebridge.moc"
