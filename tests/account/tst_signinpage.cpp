#include "InProcessStandin.h"
#include "RawReplyServer.h"
#include "RedirectBrowser.h"
#include "Screenshots.h"
#include "StandInPages.h"
#include "account/SecretStore.h"
#include "account/SessionStore.h"
#include "account/ui/AccountPage.h"
#include "account/ui/AccountRoutes.h"
#include "account/ui/GoogleAccountClient.h"
#include "account/ui/SignInPage.h"
#include "account/ui/SignInPanel.h"
#include "common/AppConfig.h"
#include "shell/Translate.h"
#include "shell/ui/EnterKey.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QtTest>

namespace {
QString shownText(QWidget *page, const char *name)
{
    auto *label = page->findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QString();
}

void click(QWidget *page, const char *name)
{
    auto *button = page->findChild<QAbstractButton *>(QLatin1String(name));
    QVERIFY2(button, name);
    button->click();
}

// The account pages as the program builds them; the tutorial and the home by name.
struct AccountPages : StandInPages
{
    QWidget *createSignInPage() override { return new SignInPage(*this); }
    // The walk-through's last step, reached at once: its Continue finishes the tutorial.
    QWidget *createTutorialPage() override
    {
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("Tutorial"));
        auto *next = new QPushButton(page);
        next->setObjectName(QStringLiteral("continueButton"));
        QObject::connect(next, &QPushButton::clicked, page, [this, page] { finishTutorial(page); });
        return page;
    }
    QWidget *createHomePage() override
    {
        auto *home = new QWidget;
        home->setObjectName(QStringLiteral("Home"));
        return home;
    }
    void finishTutorial(QWidget *context) override { AccountRoutes::finishTutorial(*this, context); }
};
} // namespace

// The sign-in and account pages against the stand-in service, with a scripted browser.
class TestSignInPage : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        AppConfig::reload();
        SessionStore::openPreferences()->clear();
        currentSession().resetForTesting();
        GoogleAccountClient::resetForTesting();
        m_standin = startInProcessStandin();
        QVERIFY(m_standin);
        m_browser = std::make_unique<RedirectBrowser>();
        m_browser->install();
        m_nav = std::make_unique<Navigator>();
        GlobalKeys::set(GlobalKeys::navigator, m_nav.get());
        m_nav->resize(1200, 800);
        m_nav->show();
    }
    void cleanup()
    {
        m_nav.reset();
        RedirectBrowser::uninstall();
        GoogleSignIn::setBrowserProgramForTesting({});
        GoogleSignIn::setTimeLimitForTesting(0);
        GoogleSignIn::setCallTimeLimitForTesting(0);
        SecretStore::replaceWritesForTesting({});
        m_browser.reset();
        m_standin.reset();
    }

    void restoresAStoredSessionWithoutAsking_data()
    {
        QTest::addColumn<bool>("newUser");
        QTest::addColumn<QString>("next");
        QTest::newRow("returning user") << false << "AccountPage";
        QTest::newRow("new user") << true << "Tutorial";
    }
    void restoresAStoredSessionWithoutAsking()
    {
        QFETCH(bool, newUser);
        QFETCH(QString, next);
        m_standin->userSetupDone = !newUser;
        // A token from before it was kept protected, as a stored session.
        OrderedJson claims = OrderedJson::object();
        claims["kind"] = "session";
        SessionStore::openPreferences()->setValue(QLatin1String(SessionStore::kJwtKey),
                                                  m_standin->tokens.sign(claims, 600));

        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QVERIFY(page->panel()->isChecking());
        QTRY_COMPARE(m_nav->top()->objectName(), next);
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(m_browser->opened.isEmpty());
        QCOMPARE(signInStatus(), kSignedIn);
    }

    void failedRestoreThenGoogleSignIn()
    {
        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QTRY_VERIFY(!page->panel()->isBusy());
        QCOMPARE(signInStatus(), 0);

        click(page, "googleSignInButton");
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("AccountPage"));
        // After a failed restore the user is asked to choose an account.
        QCOMPARE(m_browser->asked("prompt"), QStringLiteral("select_account"));
        QCOMPARE(shownText(m_nav->top(), "usernameValue"), m_standin->options.userName);
        QCOMPARE(shownText(m_nav->top(), "emailValue"), m_standin->options.userEmail);
        QCOMPARE(signInStatus(), kSignedIn);
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(currentSession().isRemembered());
        QCOMPARE(SnackBar::currentText(), QString());
    }

    // While the keyring holds the sign-in (it may be asking for a password in a window of its
    // own) the page says so; when it refuses, the user is told once that the sign-in lasts this run.
    void keyringWaitIsToldAndARefusalOnce()
    {
        SecretStore::Answer answer;
        SecretStore::replaceWritesForTesting([&answer](const QString &, SecretStore::Answer a) { answer = a; });
        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QTRY_VERIFY(!page->panel()->isBusy());
        const auto keyringHintShown = [page] {
            const QList<QLabel *> hints = page->findChildren<QLabel *>(QStringLiteral("keyringHint"));
            return std::any_of(hints.begin(), hints.end(), [](QLabel *hint) { return hint->isVisible(); });
        };
        QVERIFY(!keyringHintShown());
        click(page, "googleSignInButton");
        QTRY_VERIFY(answer);
        QTRY_VERIFY(keyringHintShown());
        QVERIFY(page->panel()->isBusy());
        QCOMPARE(m_nav->top(), page);
        QVERIFY(!page->findChild<QLineEdit *>(QStringLiteral("signInAddress"))->isVisible());

        answer(false);
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("AccountPage"));
        QCOMPARE(SnackBar::currentText(),
                 translate(QStringLiteral("The keyring did not keep your sign-in: it will not be remembered after "
                                          "this run.")));
        QCOMPARE(signInStatus(), kSignedIn);
        QVERIFY(!currentSession().isRemembered());
    }

    void failuresShowOneSnackBar_data()
    {
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QString>("snack");
        QTest::newRow("500") << QByteArray(R"({"fail_status":500})")
                             << "Sign-in failed: Exception: Failed to verify token: 500";
        QTest::newRow("200 error, no message")
            << QByteArray(R"({"fail_status":200})") << "Sign-in failed: Exception: Authentication failed";
        QTest::newRow("200 error with message") << QByteArray(R"({"fail_status":200,"fail_message":"Account locked"})")
                                                << "Sign-in failed: Exception: Account locked";
        QTest::newRow("declined") << QByteArray(R"({"deny_consent":true})")
                                  << "Sign-in failed: Exception: Sign-in was cancelled";
    }
    void failuresShowOneSnackBar()
    {
        QFETCH(QByteArray, options);
        QFETCH(QString, snack);
        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QTRY_VERIFY(!page->panel()->isBusy());
        QString error;
        QVERIFY(m_standin->options.apply(JsonFile::parse(options), &error));
        click(page, "googleSignInButton");
        QTRY_COMPARE(SnackBar::currentText(), snack);
        QVERIFY(!page->panel()->isBusy());
        QCOMPARE(m_nav->top(), page);
        QCOMPARE(signInStatus(), 0);
        QVERIFY(!currentSession().jwt);
    }

    // Cancel closes the listener: the address opened later reaches nobody. It is the user's own
    // act, so the page comes back without a failure.
    void cancelEndsTheSignIn()
    {
        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QTRY_VERIFY(!page->panel()->isBusy());
        m_browser->hold = true;
        click(page, "googleSignInButton");
        QTRY_COMPARE(m_browser->opened.size(), 1);
        QVERIFY(page->panel()->isBusy() && !page->panel()->isChecking());
        auto *address = page->findChild<QLineEdit *>(QStringLiteral("signInAddress"));
        QVERIFY(address->isVisible());
        QCOMPARE(address->text(), m_browser->opened.first().toString(QUrl::FullyEncoded));
        click(page, "cancelButton");
        QVERIFY(!page->panel()->isBusy());
        QTest::qWait(300); // the cancelled sign-in has reported by now
        QCOMPARE(SnackBar::currentText(), QString());
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("googleSignInButton"))->isVisible());
        const QUrl back(QUrlQuery(m_browser->opened.first()).queryItemValue(QStringLiteral("redirect_uri")));
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(back.port()));
        QVERIFY(!probe.waitForConnected(2000));
        QCOMPARE(m_nav->top(), page);
        QCOMPARE(signInStatus(), 0);
    }

    // Where xdg-open finds no browser, the address is there to copy, and the wait ends by itself.
    void withoutABrowserTheAddressCanBeCopiedAndTheWaitEnds()
    {
        RedirectBrowser::uninstall();
        GoogleSignIn::setBrowserProgramForTesting(QStringLiteral("false"));
        GoogleSignIn::setTimeLimitForTesting(3000);
        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QTRY_VERIFY(!page->panel()->isBusy());
        click(page, "googleSignInButton");
        auto *hint = page->findChild<QLabel *>(QStringLiteral("browserHint"));
        QTRY_VERIFY(hint->text().startsWith(QStringLiteral("No browser could be opened.")));
        auto *address = page->findChild<QLineEdit *>(QStringLiteral("signInAddress"));
        QVERIFY(address->text().startsWith(AppConfig::value(QStringLiteral("googleAuthorizationUrl"))));
        Screenshots::save(m_nav.get(), QStringLiteral("sign-in-without-browser"));
        click(page, "copyAddressButton");
        QCOMPARE(QGuiApplication::clipboard()->text(), address->text());
        QCOMPARE(SnackBar::currentText(), QStringLiteral("Address copied"));
        QVERIFY(page->panel()->isBusy());
        QTRY_COMPARE_WITH_TIMEOUT(SnackBar::currentText(),
                                  QStringLiteral("Sign-in failed: Exception: Sign-in was cancelled"), 10000);
        QVERIFY(!page->panel()->isBusy());
    }

    void signOutRevokesAndLeavesOnlySignIn()
    {
        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QTRY_VERIFY(!page->panel()->isBusy());
        click(page, "googleSignInButton");
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("AccountPage"));
        m_nav->push(m_pages.createSettingsPage()); // something above, to be sure nothing stays
        m_nav->pop();

        click(m_nav->top(), "logout");
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("SignInPage"));
        QCOMPARE(m_nav->depth(), 1);
        QTRY_COMPARE(m_standin->counters.revocations, 1); // told afterwards
        QCOMPARE(signInStatus(), 0);
        QVERIFY(!currentSession().jwt && !currentSession().user);
        QVERIFY(!SessionStore::openPreferences()->contains(QLatin1String(SessionStore::kUserKey)));
        QVERIFY(GoogleAccountClient::forceAccountSelection);
    }

    void signOutWithoutGoogleStillEndsTheSessionHere()
    {
        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QTRY_VERIFY(!page->panel()->isBusy());
        click(page, "googleSignInButton");
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("AccountPage"));
        m_standin.reset(); // Google can no longer be reached

        click(m_nav->top(), "logout");
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("SignInPage"));
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(signInStatus(), 0);
        QVERIFY(!currentSession().jwt && !currentSession().user);
        QVERIFY(!SessionStore::openPreferences()->contains(QLatin1String(SessionStore::kUserKey)));
        QVERIFY(GoogleAccountClient::forceAccountSelection);
        // Said after the fact, never as a failure to sign out.
        QTRY_VERIFY(SnackBar::currentText().startsWith(QLatin1String("Signed out here, but Google was not told: ")));
    }

    // Google's revoke sends one byte at a time: the session here, its keyring entry included, is
    // gone and the sign-in page is up before the revoke ends; its failure is said afterwards.
    void signOutDoesNotWaitForATricklingRevoke()
    {
        GoogleSignIn::setCallTimeLimitForTesting(4000);
        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QTRY_VERIFY(!page->panel()->isBusy());
        click(page, "googleSignInButton");
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("AccountPage"));
        RawReplyServer revoke("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "{", Pace::Trickle);
        AppConfig::setOverride(QStringLiteral("googleRevokeUrl"), revoke.baseUrl() + QStringLiteral("/revoke"));

        click(m_nav->top(), "logout");
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("SignInPage"));
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(!currentSession().jwt && !currentSession().user);
        QVERIFY(!SessionStore::openPreferences()->contains(QLatin1String(SessionStore::kJwtKey)));
        std::optional<std::optional<QString>> kept;
        SecretStore::read(QLatin1String(SessionStore::kJwtKey), this,
                          [&kept](std::optional<QString> value) { kept = value; });
        QTRY_VERIFY(kept);
        QVERIFY(!*kept);
        QTRY_COMPARE(revoke.connections(), 1);
        QCOMPARE(revoke.closed(), 0); // Google is still being told
        const QString told =
            QStringLiteral("Signed out here, but Google was not told: Google's revoke endpoint did not answer in time");
        QVERIFY(SnackBar::currentText() != told);

        QTRY_COMPARE_WITH_TIMEOUT(SnackBar::currentText(), told, 20000);
        QTRY_COMPARE(revoke.closed(), 1);
        QVERIFY(GoogleAccountClient::forceAccountSelection);
    }

    void tutorialLeadsToTheAccountPageOnce()
    {
        m_standin->userSetupDone = false;
        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QTRY_VERIFY(!page->panel()->isBusy());
        click(page, "googleSignInButton");
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("Tutorial"));
        QWidget *tutorial = m_nav->top();
        click(tutorial, "continueButton");
        click(tutorial, "continueButton");
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("AccountPage"));
        click(tutorial, "continueButton");
        QTest::qWait(200);
        QCOMPARE(m_nav->depth(), 2);
        QCOMPARE(m_standin->counters.triedGuidanceReports, 1);
        QVERIFY(currentSession().user->triedGuidance.newUserSetup);
    }

    // Each page starts on its first control once it shows one; the account page on "Continue",
    // however it is reached, so that Enter on arrival never signs out.
    void pagesStartOnTheirFirstControl()
    {
        EnterKey::install(qApp); // as the program does
        m_nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        const auto focused = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
        auto *home = new QWidget;
        auto *user = new QPushButton(QStringLiteral("User"), home);
        user->setObjectName(QStringLiteral("userButton"));
        m_nav->push(home);
        user->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(focused(), QStringLiteral("userButton"));

        // From the sidebar's user entry; Sign Out stays first in Tab order.
        m_nav->push(AccountRoutes::accountPageFromHome(m_pages));
        QTRY_COMPARE(focused(), QStringLiteral("continueButton"));
        QWidget *account = m_nav->top();
        QCOMPARE(UiKit::firstFocusStop(account)->accessibleName(), QStringLiteral("Sign Out"));
        m_nav->pop();
        QTRY_COMPARE(focused(), QStringLiteral("userButton"));

        // The sign-in page: its Google button once the check of a stored sign-in is over, never
        // the page itself; after the sign-in, the account page's Continue, which Enter presses.
        m_standin->userSetupDone = true;
        auto *page = new SignInPage(m_pages);
        m_nav->push(page);
        QTRY_VERIFY(!page->panel()->isBusy());
        QTRY_COMPARE(focused(), QStringLiteral("googleSignInButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("AccountPage"));
        QTRY_COMPARE(focused(), QStringLiteral("continueButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(m_nav->top()->objectName(), QStringLiteral("Home"));
        QCOMPARE(signInStatus(), kSignedIn);
    }

    void accountPageWithoutUserAndItsContinue()
    {
        m_nav->push(m_pages.createHomePage());
        AccountRoutes::openAccountOrSignIn(m_pages, m_nav->top()); // nobody signed in: the sign-in page replaces home
        QCOMPARE(m_nav->top()->objectName(), QStringLiteral("SignInPage"));
        QCOMPARE(m_nav->depth(), 1);

        m_nav->resetTo(m_pages.createHomePage());
        QWidget *home = m_nav->top();
        auto *fromHome = AccountRoutes::accountPageFromHome(m_pages);
        m_nav->push(fromHome);
        QCOMPARE(shownText(fromHome, "usernameValue"), QStringLiteral("Not available"));
        QCOMPARE(shownText(fromHome, "emailValue"), QStringLiteral("Not available"));
        click(fromHome, "continueButton");
        QCOMPARE(m_nav->top(), home); // back to the same home layout

        m_nav->push(AccountRoutes::accountPageAfterTutorial(m_pages));
        click(m_nav->top(), "continueButton");
        QCOMPARE(m_nav->top()->objectName(), QStringLiteral("Home")); // a new home layout in its place
        QVERIFY(m_nav->top() != home);
    }

private:
    AccountPages m_pages;
    std::unique_ptr<StandinServer> m_standin;
    std::unique_ptr<RedirectBrowser> m_browser;
    std::unique_ptr<Navigator> m_nav;
};

QTEST_MAIN(TestSignInPage)
#include "tst_signinpage.moc"
