#include "InProcessStandin.h"
#include "RedirectBrowser.h"
#include "account/SignInExchange.h"
#include "common/AppConfig.h"
#include "platform/ui/GoogleSignIn.h"

#include <QtTest>

namespace {
struct Outcome
{
    std::optional<GoogleSignIn::Result> result;
    std::function<void(GoogleSignIn::Result)> callback()
    {
        return [this](GoogleSignIn::Result r) { result = r; };
    }
};
} // namespace

class TestGoogleSignIn : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        AppConfig::reload();
        m_standin = startInProcessStandin();
        QVERIFY(m_standin);
        m_browser = std::make_unique<RedirectBrowser>();
        m_browser->install();
    }
    void cleanup()
    {
        RedirectBrowser::uninstall();
        GoogleSignIn::setTimeLimitForTesting(0);
        m_browser.reset();
        m_standin.reset();
    }

    void codeFlowWithPkceGivesAnIdTokenTheServiceAccepts()
    {
        GoogleSignIn client;
        Outcome o;
        client.signIn(true, this, o.callback());
        QTRY_VERIFY(o.result);
        QVERIFY2(o.result->account, qPrintable(o.result->error));
        QVERIFY(client.hasCurrentUser());

        QCOMPARE(m_browser->opened.size(), 1);
        auto param = [this](const char *key) { return m_browser->asked(key); };
        QCOMPARE(QUrl(param("redirect_uri")).host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(param("scope"), QStringLiteral("email https://www.googleapis.com/auth/userinfo.profile"));
        QCOMPARE(param("code_challenge_method"), QStringLiteral("S256"));
        QCOMPARE(param("prompt"), QStringLiteral("select_account"));
        QVERIFY(param("state").size() >= 32);

        // The ID token is what the web service takes for a session.
        std::optional<UserProfile> user;
        SignInExchange::exchangeIdToken(o.result->account->idToken, this,
                                        [&user](std::optional<UserProfile> u, QString) { user = u; });
        QTRY_VERIFY(user);
        QCOMPARE(user->email, m_standin->options.userEmail);

        bool revoked = false;
        QString error = QStringLiteral("unset");
        client.disconnectAccount(this, [&](QString e) {
            revoked = true;
            error = e;
        });
        QTRY_VERIFY(revoked);
        QCOMPARE(error, QString());
        QCOMPARE(m_standin->counters.revocations, 1);
        QVERIFY(!client.hasCurrentUser());
    }

    void timeLimitEndsWithTheSignIn()
    {
        GoogleSignIn::setTimeLimitForTesting(1000);
        GoogleSignIn client;
        Outcome o;
        client.signIn(false, this, o.callback());
        QTRY_VERIFY(o.result);
        QVERIFY2(o.result->account, qPrintable(o.result->error));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("no answer from the browser in time")));
        QTest::qWait(1500);
        QVERIFY(client.hasCurrentUser());
    }

    void answerWithAnotherStateIsIgnored()
    {
        m_browser->forgeFirst = true;
        GoogleSignIn client;
        Outcome o;
        client.signIn(false, this, o.callback());
        QTRY_VERIFY(o.result);
        QVERIFY2(o.result->account, qPrintable(o.result->error));
        // Only the genuine answer's code was traded.
        QCOMPARE(m_standin->counters.tokenRequests, 1);
        QVERIFY(m_browser->asked("prompt").isEmpty());
    }

    void declinedConsentGivesNoAccount()
    {
        m_standin->options.denyConsent = true;
        GoogleSignIn client;
        Outcome o;
        client.signIn(false, this, o.callback());
        QTRY_VERIFY(o.result);
        QVERIFY(!o.result->account);
        QVERIFY(o.result->error.isEmpty());
        QCOMPARE(m_standin->counters.tokenRequests, 0);
    }

    void plainHttpProviderIsRefusedWithoutOpeningTheBrowser()
    {
        AppConfig::setOverride(QStringLiteral("googleAuthorizationUrl"),
                               QStringLiteral("http://accounts.example.com/auth"));
        GoogleSignIn client;
        Outcome o;
        client.signIn(false, this, o.callback());
        QTRY_VERIFY(o.result);
        QVERIFY(!o.result->account);
        QVERIFY(!o.result->error.isEmpty());
        QVERIFY(m_browser->opened.isEmpty());
    }

private:
    std::unique_ptr<StandinServer> m_standin;
    std::unique_ptr<RedirectBrowser> m_browser;
};

QTEST_MAIN(TestGoogleSignIn)
#include "tst_googlesignin.moc"
