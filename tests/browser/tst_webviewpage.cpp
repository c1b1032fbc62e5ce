#include "Screenshots.h"
#include "TestLog.h"
#include "TestSupport.h"
#include "browser/FavouritesStore.h"
#include "browser/PinnedTabsStore.h"
#include "browser/ui/ActiveTabScriptTarget.h"
#include "browser/ui/BrowserNavBar.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/PageDialogSheet.h"
#include "browser/ui/PopupLayer.h"
#include "browser/ui/PopupWindowView.h"
#include "browser/ui/StartPage.h"
#include "browser/ui/TabHeader.h"
#include "browser/ui/TabPage.h"
#include "browser/ui/TabStrip.h"
#include "browser/ui/TabWebPage.h"
#include "browser/ui/UrlBar.h"
#include "browser/ui/UrlEntryDialog.h"
#include "browser/ui/UrlTextController.h"
#include "browser/ui/WebViewPage.h"

#include <QHttpServer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
QStringList s_log;
void captureLog(const QString &line)
{
    s_log.append(line);
}

const char *kPageA = "<html><head><title>Page A</title><link rel=\"icon\" href=\"/i.png\"></head><body>"
                     "<a id=\"b\" href=\"/b\">next</a>"
                     "<a id=\"notifier\" href=\"my-app://notifier/%7B%22event%22%3A%22done%22%7D\">notify</a>"
                     "<a id=\"mail\" href=\"mailto:someone@example.com\">mail</a>"
                     "<button id=\"openTab\" onclick=\"window.open('/b')\">tab</button>"
                     "<button id=\"openPopup\" onclick=\"window.open('/login')\">sign in</button></body></html>";
const char *kLoginPage = "<html><head><title>Login</title></head><body><button id=\"more\" "
                         "onclick=\"window.open('about:blank')\">more</button>"
                         "</body></html>";
// Opens windows with no click at all, as some pages do while they load.
const char *kPushyPage = "<html><body><script>for (var i = 0; i < 5; ++i) { window.open('/b'); window.open(); }"
                         "</script></body></html>";
const char *kPageB = "<html><head><title>Page B</title></head><body>b</body></html>";
// Once loaded, asks for an address of the program's own and floods links to another program
// (slowly enough that the engine's own navigation limit does not step in first).
const char *kFloodPage = "<html><head><title>Flood</title></head><body>"
                         "<button id=\"go\" style=\"width:200px;height:80px\">go</button><script>"
                         "onload = function() { location.href = 'qrc:/assets/bridge/page-bridge.js';"
                         " setInterval(function() { location.href = 'mailto:victim@example.com'; }, 100); };"
                         "</script></body></html>";
const char *kAlertsPage = "<html><head><title>Alerts</title></head><body>"
                          "<button id=\"again\" style=\"width:200px;height:80px\" onclick=\"alert('again')\">again"
                          "</button><script>for (var i = 0; i < 100; ++i) alert('hello ' + i);"
                          "document.title = confirm('sure?') ? 'yes' : 'no';</script></body></html>";
// Waits for its answers, then shows them in its title. Its last question is too long, with a
// character of two UTF-16 units where it is cut.
const char *kAskPage = "<html><head><title>Ask</title></head><body><script>onload = function() {"
                       "document.title = JSON.stringify([confirm('sure?'), prompt('name?', 'default'),"
                       "prompt('again?'), confirm('y'.repeat(3999) + '\\u{1F600} and more')]); };"
                       "</script></body></html>";
// A question of some 600 words, one of them thousands of letters long.
const char *kLongAskPage = "<html><head><title>Long ask</title></head><body><script>onload = function() {"
                           "document.title = String(confirm('word '.repeat(600) + 'w'.repeat(3000))); };"
                           "</script></body></html>";
// Asks the dialog scheme itself, many times at once and not as a script request.
const char *kFloodAskPage = "<html><head><title>Flood ask</title></head><body><script>"
                            "var answered = 0; new Image().src = 'tavrelune-dialog:alert?message=image';"
                            "for (var i = 0; i < 50; ++i) { var r = new XMLHttpRequest();"
                            "r.open('GET', 'tavrelune-dialog:confirm?message=flood%20' + i);"
                            "r.onload = function() { document.title = 'answered ' + (++answered); }; r.send(); }"
                            "</script></body></html>";
} // namespace

class TestWebViewPage : public QObject
{
    Q_OBJECT
    QHttpServer m_server;
    QString m_base;
    // Answers of /held that wait until the test lets them go.
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
    QStringList m_titles;
    QList<QPair<QString, QString>> m_icons;
    QStringList m_newTabs;
    WebViewPage *m_page = nullptr;
    int m_setUpCalls = 0;
    bool m_setUpBeforeLoad = true;
    FavouritesStore m_favourites;
    BrowserAreaServices m_services{m_favourites};

    void click(const QString &id)
    {
        m_page->page()->runJavaScript(u"document.getElementById('"_s + id + u"').click()"_s);
    }
    // A real mouse click, so the page sees a user gesture (the engine skips history entries made
    // without one when going back).
    void clickLikeAUser(const QString &id) { clickLikeAUser(m_page->page(), m_page->view()->focusProxy(), id); }
    static void clickLikeAUser(QWebEnginePage *page, QWidget *target, const QString &id)
    {
        QVariant rect;
        page->runJavaScript(u"(function(){var r=document.getElementById('"_s + id +
                                u"').getBoundingClientRect();return [r.x+r.width/2,r.y+r.height/2];})()"_s,
                            [&rect](const QVariant &v) { rect = v; });
        QTRY_VERIFY(rect.isValid());
        const QVariantList xy = rect.toList();
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(xy.at(0).toInt(), xy.at(1).toInt()));
    }
    BrowserNavBar *nav() const { return m_page->urlBar()->navBar(); }
    // A page of its own, as in another tab.
    std::unique_ptr<WebViewPage> openPage(int tabId, const QString &path)
    {
        auto page = std::make_unique<WebViewPage>(tabId, QUrl(m_base + path), WebViewPage::Callbacks(), m_services);
        page->resize(400, 300);
        page->show();
        return page;
    }
    static QVariant evaluate(QWebEnginePage *page, const QString &script)
    {
        QVariant result;
        page->runJavaScript(script, [&result](const QVariant &v) { result = v; });
        return QTest::qWaitFor([&result] { return result.isValid(); }, 10000) ? result : QVariant();
    }

private slots:
    void initTestCase()
    {
        TestLog::setSink(captureLog);
        m_server.route(u"/a"_s, [] { return QHttpServerResponse("text/html", kPageA); });
        m_server.route(u"/b"_s, [] { return QHttpServerResponse("text/html", kPageB); });
        m_server.route(u"/login"_s, [] { return QHttpServerResponse("text/html", kLoginPage); });
        m_server.route(u"/pushy"_s, [] { return QHttpServerResponse("text/html", kPushyPage); });
        m_server.route(u"/flood"_s, [] { return QHttpServerResponse("text/html", kFloodPage); });
        m_server.route(u"/alerts"_s, [] { return QHttpServerResponse("text/html", kAlertsPage); });
        m_server.route(u"/ask"_s, [] { return QHttpServerResponse("text/html", kAskPage); });
        m_server.route(u"/long-ask"_s, [] { return QHttpServerResponse("text/html", kLongAskPage); });
        m_server.route(u"/flood-ask"_s, [] { return QHttpServerResponse("text/html", kFloodAskPage); });
        m_server.route(u"/held"_s, [this](const QHttpServerRequest &, QHttpServerResponder &&responder) {
            m_held.push_back(std::make_unique<QHttpServerResponder>(std::move(responder)));
        });
        const quint16 port = m_server.listen(QHostAddress::LocalHost);
        QVERIFY(port != 0);
        m_base = u"http://127.0.0.1:"_s + QString::number(port);

        BrowserAreaServices services{m_favourites};
        services.insertedEntityBar = [this](int, WebViewPage *page) -> QWidget * {
            ++m_setUpCalls;
            m_setUpBeforeLoad = m_setUpBeforeLoad && page->page()->url().isEmpty();
            return nullptr;
        };
        WebViewPage::Callbacks callbacks;
        callbacks.onPageTitle = [this](const QString &t) { m_titles.append(t); };
        callbacks.onPageIcon = [this](const std::optional<QString> &icon, const QString &url) {
            m_icons.append({icon.value_or(u"-"_s), url});
        };
        callbacks.onOpenNewTab = [this](const QString &url) { m_newTabs.append(url); };
        m_page = new WebViewPage(1, QUrl(m_base + u"/a"_s), callbacks, services);
        m_page->resize(800, 600);
        m_page->show();
        QCOMPARE(m_setUpCalls, 1);
        QVERIFY(m_setUpBeforeLoad); // the page's widgets are set up before the first load
    }

    void cleanupTestCase()
    {
        delete m_page;
        TestLog::setSink(nullptr);
    }

    void titleAddressAndIconFollowThePage()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_titles.contains(u"Page A"_s), 30000);
        QTRY_COMPARE(m_page->currentUrl(), m_base + u"/a"_s);
        QCOMPARE(m_page->urlText()->text(), m_base + u"/a"_s);
        QTRY_COMPARE(m_icons.value(0), (QPair<QString, QString>{m_base + u"/i.png"_s, m_base + u"/a"_s}));
        QVERIFY(!nav()->backButton()->isEnabled());
        QVERIFY(!nav()->forwardButton()->isEnabled());
        QVERIFY(nav()->refreshButton()->isEnabled());
    }

    // With an emulated GPU the first page's shaders are compiled on the UI thread: pages are drawn
    // in software there instead, and still show.
    void withoutAGpuPagesAreDrawnInSoftware()
    {
        // No OpenGL at all (the offscreen platform) counts as no GPU too.
        QByteArray renderer;
        if (QOpenGLContext *shared = QOpenGLContext::globalShareContext()) {
            QOffscreenSurface surface;
            surface.setFormat(shared->format());
            surface.create();
            if (shared->makeCurrent(&surface)) {
                renderer = reinterpret_cast<const char *>(shared->functions()->glGetString(GL_RENDERER));
                shared->doneCurrent();
            }
        }
        const bool emulated = renderer.isEmpty() || renderer.contains("llvmpipe") || renderer.contains("softpipe");
        auto *surfaceWidget = m_page->view()->findChild<QQuickWidget *>();
        QVERIFY(surfaceWidget);
        const auto api = surfaceWidget->quickWindow()->rendererInterface()->graphicsApi();
        QCOMPARE(api == QSGRendererInterface::Software, emulated);

        QTRY_VERIFY_WITH_TIMEOUT(m_titles.contains(u"Page A"_s), 30000);
        // The page's links are drawn: more than the page's background shows.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QImage shown = m_page->view()->grab().toImage();
                const QRgb background = shown.pixel(shown.width() - 2, shown.height() - 2);
                for (int y = 0; y < std::min(60, shown.height()); ++y)
                    for (int x = 0; x < std::min(400, shown.width()); ++x)
                        if (shown.pixel(x, y) != background)
                            return true;
                return false;
            }(),
            30000);
    }

    void notifierLinkIsLoggedNotFollowed()
    {
        click(u"notifier"_s);
        QTRY_VERIFY(s_log.contains(u"Data via URL: {\"event\":\"done\"}"_s));
        QCOMPARE(m_page->page()->url().toString(), m_base + u"/a"_s);
    }

    void otherSchemesAskFirst()
    {
        auto *tabPage = qobject_cast<TabWebPage *>(m_page->page());
        clickLikeAUser(u"mail"_s);
        QTRY_COMPARE(tabPage->openQuestionCount(), 1);
        m_page->findChild<QMessageBox *>(u"browserQuestion"_s)->reject(); // "Cancel": nothing is opened
        QTRY_COMPARE(tabPage->openQuestionCount(), 0);
        QCOMPARE(m_page->page()->url().toString(), m_base + u"/a"_s);
    }

    // A page flooding links to another program: nothing without the user's click, then one
    // question at a time; the address bar never shows where the page only asked to go.
    void linkFloodNeitherAsksUnbiddenNorMovesTheAddress()
    {
        WebViewPage hostile(3, QUrl(m_base + u"/flood"_s), {}, m_services);
        hostile.resize(400, 300);
        hostile.show();
        auto *tabPage = qobject_cast<TabWebPage *>(hostile.page());
        const QString address = m_base + u"/flood"_s;
        QTRY_COMPARE_WITH_TIMEOUT(hostile.page()->title(), u"Flood"_s, 30000);
        QTRY_COMPARE(hostile.currentUrl(), address);
        QTest::qWait(800);
        QCOMPARE(tabPage->openQuestionCount(), 0);
        QCOMPARE(hostile.urlText()->text(), address);
        QCOMPARE(hostile.currentUrl(), address);

        QTRY_VERIFY(hostile.view()->focusProxy());
        clickLikeAUser(hostile.page(), hostile.view()->focusProxy(), u"go"_s);
        QTRY_COMPARE(tabPage->openQuestionCount(), 1);
        QTest::qWait(500);
        QCOMPARE(tabPage->openQuestionCount(), 1);
        hostile.findChild<QMessageBox *>(u"browserQuestion"_s)->reject();
        QTRY_COMPARE(tabPage->openQuestionCount(), 0);
        QTest::qWait(500); // the click was used up: the flood raises nothing more
        QCOMPARE(tabPage->openQuestionCount(), 0);
        QCOMPARE(hostile.urlText()->text(), address);
    }

    // While a page's alert waits for the user only its own tab waits: the other tab runs scripts,
    // the program stays free, nothing is modal. The page's further dialogs can be stopped until it
    // reloads.
    void pageDialogsHoldOnlyTheirTab()
    {
        std::unique_ptr<WebViewPage> hostile = openPage(4, u"/alerts"_s);
        PageDialogSheet *sheet = hostile->dialogSheet();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->shownText(), u"hello 0"_s, 30000);
        QVERIFY(!sheet->cancelButton()->isVisible() && !sheet->promptField()->isVisible());
        QVERIFY(!sheet->blockButton()->isVisible());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(hostile->urlBar()->isEnabled() && m_page->isEnabled());
        QCOMPARE(sheet->parentWidget(), hostile->view()->parentWidget());
        QCOMPARE(evaluate(m_page->page(), u"6 * 7"_s), QVariant(42));
        QVERIFY(!m_page->dialogSheet()->isVisible());
        QTest::qWait(200);
        // The page waits for its first alert to be closed.
        QCOMPARE(sheet->waitingCount(), 0);
        QCOMPARE(hostile->page()->title(), u"Alerts"_s);

        sheet->okButton()->click();
        QTRY_COMPARE(sheet->shownText(), u"hello 1"_s);
        QVERIFY(sheet->blockButton()->isVisible());
        Screenshots::save(hostile.get(), u"page-dialog-in-its-tab"_s);
        // Blocked: the rest are answered at once, the question as Cancel.
        sheet->blockButton()->click();
        QVERIFY(!sheet->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(hostile->page()->title(), u"no"_s, 30000);
        QCOMPARE(sheet->waitingCount(), 0);
        clickLikeAUser(hostile->page(), hostile->view()->focusProxy(), u"again"_s);
        QTest::qWait(500);
        QVERIFY(!sheet->isVisible());

        hostile->page()->triggerAction(QWebEnginePage::Reload);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->shownText(), u"hello 0"_s, 30000);
        QVERIFY(!sheet->blockButton()->isVisible());
    }

    // The user's answers reach the page: OK to confirm, a typed text and Cancel to prompt.
    void pageQuestionsGetTheUsersAnswers()
    {
        std::unique_ptr<WebViewPage> asking = openPage(5, u"/ask"_s);
        PageDialogSheet *sheet = asking->dialogSheet();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->shownText(), u"sure?"_s, 30000);
        QVERIFY(sheet->cancelButton()->isVisible() && !sheet->promptField()->isVisible());
        QCOMPARE(evaluate(m_page->page(), u"6 * 7"_s), QVariant(42));
        sheet->okButton()->click();
        QTRY_COMPARE(sheet->shownText(), u"name?"_s);
        QVERIFY(sheet->promptField()->isVisible());
        QCOMPARE(sheet->promptField()->text(), u"default"_s);
        Screenshots::save(asking.get(), u"page-prompt-in-its-tab"_s);
        sheet->promptField()->setText(u"typed \"text\""_s);
        QTest::keyClick(sheet->promptField(), Qt::Key_Return);
        QTRY_COMPARE(sheet->shownText(), u"again?"_s);
        QCOMPARE(sheet->promptField()->text(), QString());
        sheet->cancelButton()->click();
        QTRY_COMPARE(sheet->shownText(), QString(3999, u'y'));
        QVERIFY(sheet->cancelButton()->isVisible());
        sheet->okButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(asking->page()->title(), u"[true,\"typed \\\"text\\\"\",null,true]"_s, 30000);
        QVERIFY(!sheet->isVisible());
    }

    // However long a question, the sheet stays inside its small tab: the message scrolls, a word
    // too long for a line is broken, and OK and Cancel stay in view.
    void aLongQuestionKeepsItsButtonsInTheTab()
    {
        std::unique_ptr<WebViewPage> asking = openPage(11, u"/long-ask"_s);
        asking->resize(360, 320);
        PageDialogSheet *sheet = asking->dialogSheet();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->shownText().startsWith(u"word word"_s), 30000);
        QTRY_COMPARE(sheet->geometry(), asking->view()->parentWidget()->rect());
        for (QWidget *button :
             {static_cast<QWidget *>(sheet->okButton()), static_cast<QWidget *>(sheet->cancelButton())}) {
            QVERIFY(button->isVisible());
            const QRect inSheet(button->mapTo(sheet, QPoint(0, 0)), button->size());
            QVERIFY2(sheet->rect().contains(inSheet), qPrintable(QString::number(inSheet.bottom())));
        }
        auto *text = sheet->findChild<QLabel *>(u"pageDialogText"_s);
        auto *area = sheet->findChild<QScrollArea *>(u"pageDialogTextArea"_s);
        QVERIFY(text && area);
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        QVERIFY(text->width() <= area->viewport()->width());
        // The words keep clear of the scroll bar beside them.
        QVERIFY(text->contentsRect().right() < area->viewport()->width() - 4);
        Screenshots::save(asking.get(), u"page-dialog-long-question"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(asking->page()->title(), u"false"_s, 30000);
    }

    // A question asked while its tab is in the background has the keys once the tab is shown.
    void aBackgroundQuestionTakesTheKeysWhenShown()
    {
        // A window with a tab strip's "+" above its tabs; the user switches tabs from the strip.
        QWidget window;
        auto *plus = new QPushButton(u"+"_s, &window);
        auto *tabs = new QStackedWidget(&window);
        auto *column = new QVBoxLayout(&window);
        column->addWidget(plus);
        column->addWidget(tabs);
        auto *front = new WebViewPage(12, QUrl(m_base + u"/b"_s), WebViewPage::Callbacks(), m_services);
        auto *back = new WebViewPage(13, QUrl(), WebViewPage::Callbacks(), m_services);
        tabs->addWidget(front);
        tabs->addWidget(back);
        window.resize(500, 450);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QSignalSpy asked(qobject_cast<ContainedDialogsPage *>(back->page()), &ContainedDialogsPage::questionAsked);
        back->page()->load(QUrl(m_base + u"/ask"_s));
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 30000);
        QVERIFY(!back->dialogSheet()->isVisible());

        plus->setFocus();
        tabs->setCurrentWidget(back);
        PageDialogSheet *sheet = back->dialogSheet();
        QTRY_COMPARE(sheet->shownText(), u"sure?"_s);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->okButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->shownText(), u"name?"_s, 30000);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->promptField());
        tabs->setCurrentWidget(front);
        plus->setFocus();
        tabs->setCurrentWidget(back);
        QTRY_COMPARE(QApplication::focusWidget(), sheet->promptField());
        // Nor does the page under it take them.
        back->view()->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), sheet->promptField());
    }

    // A question open while the page is reloaded or closed keeps nothing waiting.
    void leavingAQuestionLeavesNothingWaiting()
    {
        std::unique_ptr<WebViewPage> asking = openPage(6, u"/ask"_s);
        PageDialogSheet *sheet = asking->dialogSheet();
        auto *page = qobject_cast<ContainedDialogsPage *>(asking->page());
        QStringList asked;
        connect(page, &ContainedDialogsPage::questionAsked, this,
                [&asked](ContainedDialogsPage::DialogKind, const QString &message) { asked.append(message); });
        QSignalSpy withdrawn(page, &ContainedDialogsPage::questionWithdrawn);
        QTRY_COMPARE_WITH_TIMEOUT(sheet->shownText(), u"sure?"_s, 30000);
        // Told Cancel, the page being left may not hold its reload with its next question.
        asking->page()->triggerAction(QWebEnginePage::Reload);
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 2, 30000);
        QCOMPARE(asked, (QStringList{u"sure?"_s, u"sure?"_s}));
        QCOMPARE(withdrawn.size(), 1);
        QCOMPARE(sheet->shownText(), u"sure?"_s);
        QCOMPARE(sheet->waitingCount(), 0);
        asking.reset(); // closed with a question open
        QCOMPARE(evaluate(m_page->page(), u"6 * 7"_s), QVariant(42));
    }

    // Asked other than through the page's own functions: one question waits at a time, the rest
    // are told Cancel at once and wait to be shown up to the limit; what is not a script's request
    // is refused.
    void floodedQuestionsAreBounded()
    {
        std::unique_ptr<WebViewPage> hostile = openPage(7, u"/flood-ask"_s);
        PageDialogSheet *sheet = hostile->dialogSheet();
        QTRY_COMPARE_WITH_TIMEOUT(hostile->page()->title(), u"answered 49"_s, 30000);
        QCOMPARE(sheet->shownText(), u"flood 0"_s);
        QVERIFY(sheet->cancelButton()->isVisible());
        QCOMPARE(sheet->waitingCount(), PageDialogSheet::kMaxWaiting);
        sheet->okButton()->click();
        QTRY_COMPARE(hostile->page()->title(), u"answered 50"_s);
        QCOMPARE(sheet->shownText(), u"flood 1"_s);
        QVERIFY(!sheet->cancelButton()->isVisible()); // already told Cancel
        sheet->blockButton()->click();
        QVERIFY(!sheet->isVisible());
    }

    void newWindowsBecomeTabsOrPopups()
    {
        // A script's own window.open, without a click, opens nothing.
        s_log.clear();
        m_page->page()->runJavaScript(u"window.open('/b'); window.open();"_s);
        QTRY_COMPARE(s_log.filter(u"Blocked a window the user did not ask for"_s).size(), 2);
        QVERIFY(m_newTabs.isEmpty());
        QVERIFY(m_page->popupLayer()->popups().isEmpty());

        clickLikeAUser(u"openTab"_s);
        QTRY_COMPARE(m_newTabs, QStringList{m_base + u"/b"_s});
        QVERIFY(m_page->popupLayer()->popups().isEmpty());

        clickLikeAUser(u"openPopup"_s); // a sign-in address: a popup, not a tab
        QTRY_COMPARE(m_page->popupLayer()->popups().size(), 1);
        QVERIFY(m_page->popupLayer()->isVisible());
        QCOMPARE(m_newTabs.size(), 1);
        // Its own windows stack in the same layer, also only when clicked; one that closes itself
        // goes away alone.
        PopupWindowView *first = m_page->popupLayer()->popups().constFirst();
        QTRY_COMPARE_WITH_TIMEOUT(first->page()->title(), u"Login"_s, 30000);
        QTRY_VERIFY(first->view()->focusProxy());
        // Its questions wait for the user in the popup.
        first->page()->runJavaScript(u"document.title = confirm('popup?')"_s);
        auto *popupSheet = first->findChild<PageDialogSheet *>();
        QTRY_COMPARE(popupSheet->shownText(), u"popup?"_s);
        popupSheet->okButton()->click();
        QTRY_COMPARE(first->page()->title(), u"true"_s);
        first->page()->runJavaScript(u"window.open('about:blank')"_s);
        clickLikeAUser(first->page(), first->view()->focusProxy(), u"more"_s);
        QTRY_COMPARE(m_page->popupLayer()->popups().size(), 2);
        m_page->popupLayer()->popups().constLast()->page()->runJavaScript(u"window.close()"_s);
        QTRY_COMPARE(m_page->popupLayer()->popups().size(), 1);
        QCOMPARE(m_page->popupLayer()->popups().constFirst(), first);
        m_page->popupLayer()->removePopUpWindow(first->windowId());
        QVERIFY(!m_page->popupLayer()->isVisible());
    }

    void aPageOpeningWindowsAsItLoadsOpensNone()
    {
        s_log.clear();
        m_newTabs.clear();
        WebViewPage::Callbacks callbacks;
        callbacks.onOpenNewTab = [this](const QString &url) { m_newTabs.append(url); };
        WebViewPage pushy(2, QUrl(m_base + u"/pushy"_s), callbacks, m_services);
        pushy.resize(400, 300);
        pushy.show();
        QTRY_COMPARE_WITH_TIMEOUT(s_log.filter(u"Blocked a window the user did not ask for"_s).size(), 10, 30000);
        QVERIFY(m_newTabs.isEmpty());
        QVERIFY(pushy.popupLayer()->popups().isEmpty());
    }

    void backAndForward()
    {
        QSignalSpy stopped(m_page, &WebViewPage::loadStopped);
        clickLikeAUser(u"b"_s);
        QTRY_COMPARE(m_page->currentUrl(), m_base + u"/b"_s);
        QTRY_VERIFY(m_titles.contains(u"Page B"_s));
        QTRY_VERIFY(nav()->backButton()->isEnabled());
        QVERIFY(!nav()->forwardButton()->isEnabled());
        QTRY_VERIFY(!stopped.isEmpty());
        QCOMPARE(stopped.constLast().at(1).toBool(), true);

        nav()->backButton()->click();
        QTRY_COMPARE(m_page->currentUrl(), m_base + u"/a"_s);
        QTRY_VERIFY(nav()->forwardButton()->isEnabled());
        QVERIFY(!nav()->backButton()->isEnabled());
    }

    // The page answers a pending HTML read while it is destroyed; nothing may reach the tab then,
    // whose owners can already be half gone.
    void closingPageReportsNothing()
    {
        QStringList titles;
        WebViewPage::Callbacks callbacks;
        callbacks.onPageTitle = [&titles](const QString &t) { titles.append(t); };
        QPointer<WebViewPage> page = new WebViewPage(9, QUrl(m_base + u"/b"_s), callbacks, m_services);
        // Right after the load stop, while the HTML asked for then is still on its way.
        connect(
            page, &WebViewPage::loadStopped, this,
            [page, &titles] {
                titles.clear();
                delete page;
            },
            Qt::QueuedConnection);
        QTRY_VERIFY_WITH_TIMEOUT(!page, 30000);
        QCOMPARE(titles, QStringList());
    }

    // Pinned tabs at start: a page is made only once fewer than two of the ones before it are still
    // loading their first page, so a hundred loads do not all hold the thread at once.
    void pinnedTabsLoadAFewAtATime()
    {
        const auto noPinnedTabs = [] {
            TestSupport::clearDataFolder();
            PinnedTabsStore::resetForTesting();
        };
        noPinnedTabs();
        const auto cleanUp = qScopeGuard(noPinnedTabs); // the later tests start without them
        QByteArray records;
        for (int id = 1; id <= 4; ++id) {
            records += (records.isEmpty() ? "" : ",") + "{\"id\":"_ba + QByteArray::number(id) + ",\"url\":\"" +
                       m_base.toUtf8() + "/held?tab=" + QByteArray::number(id) + "\",\"label\":\"\",\"pinned\":true}";
        }
        QVERIFY(
            TestSupport::writeFile(TestSupport::dataPath(u"pinned_tabs.json"_s), "{\"pinnedTabs\":[" + records + "]}"));
        m_held.clear();
        auto area = std::make_unique<BrowserTabManager>(m_services);
        BrowserTabManager &manager = *area;
        manager.model()->setSpareDelayMs(60000);
        manager.resize(900, 700);
        manager.show();
        const auto webView = [&manager](int id) {
            auto *tab = qobject_cast<TabPage *>(manager.pageOfTab(id));
            return tab ? tab->webViewPage() : nullptr;
        };
        QTRY_COMPARE(m_held.size(), size_t(2));
        QVERIFY(webView(1) && webView(2));
        // By the time both requests have come, a page made without waiting would be there too.
        QVERIFY(manager.isWaitingForPage(3) && manager.isWaitingForPage(4));

        m_held.front()->write("<html><head><title>one</title></head></html>", "text/html");
        QTRY_VERIFY(webView(3));
        QVERIFY(manager.isWaitingForPage(4));
        // A tab chosen before its turn does not wait for the loads.
        manager.model()->selectTab(4);
        QVERIFY(webView(4));
        QTRY_COMPARE(m_held.size(), size_t(4));
        for (size_t i = 1; i < m_held.size(); ++i)
            m_held[i]->write("<html><head><title>held</title></head></html>", "text/html");
        QTRY_VERIFY(webView(2)->progress() >= 1.0 && webView(3)->progress() >= 1.0 && webView(4)->progress() >= 1.0);
        QCOMPARE(manager.model()->tabIds(), (QList<int>{1, 2, 3, 4, 5}));
        area.reset();
        m_held.clear();
    }

    // The real pages: a start page that opens a site, the header following it, pinning by the
    // menu, and scripts reaching the active tab.
    void tabsFollowTheirPages()
    {
        // The area tells the active tab that it is there, and that it goes.
        ActiveTabScriptTarget activeTab;
        BrowserAreaServices services = m_services;
        services.areaBuilt = [&activeTab](BrowserTabManager *area) { activeTab.setBrowserArea(area); };
        services.areaGone = [&activeTab](BrowserTabManager *area) { activeTab.forgetBrowserArea(area); };
        auto area = std::make_unique<BrowserTabManager>(services);
        BrowserTabManager &manager = *area;
        QCOMPARE(activeTab.browserArea(), area.get());
        manager.resize(900, 700);
        manager.show();
        BrowserTabModel *model = manager.model();
        QTRY_VERIFY(!model->isLoading() && model->currentTabId() == 1);
        auto *tab = qobject_cast<TabPage *>(manager.pageOfTab(1));
        QVERIFY(tab && tab->startPage());
        QVERIFY(!manager.webViewStateOfTab(1));
        QVERIFY(!activeTab.hasActiveWebView());
        // Ctrl+L reaches the address: the start page's search box, then the tab's address entry.
        manager.activateWindow();
        QTRY_VERIFY(manager.isActiveWindow());
        QTest::keyClick(&manager, Qt::Key_L, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), tab->startPage()->findChild<QLineEdit *>());

        tab->startPage()->openUrlInTab(m_base + u"/a"_s);
        QVERIFY(tab->webViewPage());
        QCOMPARE(model->tabHeaderStateById(1)->url, m_base + u"/a"_s);
        QTRY_COMPARE(model->tabHeaderStateById(1)->title, u"Page A"_s);
        QTRY_COMPARE(manager.findWebViewByUrl(m_base + u"/a"_s), tab->webViewPage());
        QVERIFY(activeTab.hasActiveWebView());
        QTest::keyClick(&manager, Qt::Key_L, Qt::ControlModifier);
        QTRY_VERIFY(manager.findChild<UrlEntryDialog *>());
        UrlEntryDialog *overlay = manager.findChild<UrlEntryDialog *>();
        QTRY_COMPARE(QApplication::focusWidget(), overlay->field());
        // A second Ctrl+L goes back to the open overlay, keeping what was typed in it.
        QTest::keyClicks(overlay->field(), u"typed"_s);
        const QString typed = overlay->field()->text();
        overlay->field()->clearFocus();
        QTest::keyClick(&manager, Qt::Key_L, Qt::ControlModifier);
        QTRY_COMPARE(QApplication::focusWidget(), overlay->field());
        QCOMPARE(manager.findChildren<UrlEntryDialog *>().size(), 1);
        QCOMPARE(overlay->field()->text(), typed);
        delete overlay;

        manager.tabStrip()->header(1)->handleTabMenuChoice(TabHeader::MenuChoice::pin);
        QVERIFY(PinnedTabsStore::isPinnedTab(1));
        QCOMPARE(PinnedTabsStore::pinnedTabs().constFirst().url, m_base + u"/a"_s);
        tab->webViewPage()->loadUrlInTab(m_base + u"/b"_s); // a pinned tab remembers where it went
        QTRY_COMPARE(PinnedTabsStore::pinnedTabs().constFirst().url, m_base + u"/b"_s);
        manager.tabStrip()->header(1)->handleTabMenuChoice(TabHeader::MenuChoice::pin);
        QVERIFY(!PinnedTabsStore::isPinnedTab(1));

        area.reset();
        QVERIFY(!activeTab.browserArea());
        QVERIFY(!activeTab.hasActiveWebView());
    }
};

QTEST_MAIN(TestWebViewPage)
#include "tst_webviewpage.moc"
