/*
 * Drives GoogleSignIn end to end against the server from startInProcessStandin and a
 * RedirectBrowser that records the pages it is asked to open. Each test builds a client, calls
 * signIn with an Outcome whose callback stores the Result, and waits with QTRY until that Result
 * is set. It then checks the account, the error text, the server's counters and the query the
 * browser received. init and cleanup pair up: init reloads AppConfig, starts the server and
 * installs the browser, and cleanup uninstalls the browser and sets both time limits back to 0.
 * Where a token or revoke endpoint must misbehave, a RawReplyServer is reached through an
 * AppConfig override, and BoundedReply's peak counter shows how many bytes were ever held.
 */
#include "InProcessStandin.h"
#include "RawReplyServer.h"
#include "RedirectBrowser.h"
#include "account/SignInExchange.h"
#include "common/AppConfig.h"
#include "common/BoundedReply.h"
#include "platform/ui/GoogleSignIn.h"

#include <QtTest>

namespace {
// Holds the single Result a sign-in reports; it stays empty until the callback runs, which is what
// every QTRY_VERIFY(o.result) polls for.
struct Outcome
{
    std::optional<GoogleSignIn::Result> result;
    std::function<void(GoogleSignIn::Result)> callback()
    {
        // The lambda captures this, so the Outcome must outlive the sign-in; each test keeps it on
        // the stack beside the client.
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
        // Without a running server no sign-in below has anything to talk to, so the test stops
        // here.
        QVERIFY(m_standin);
        m_browser = std::make_unique<RedirectBrowser>();
        m_browser->install();
    }
    void cleanup()
    {
        RedirectBrowser::uninstall();
        // Run after every test, so the 1000 ms limits set by timeLimitEndsWithTheSignIn and the
        // trickling row do not carry into the next test.
        GoogleSignIn::setTimeLimitForTesting(0);
        GoogleSignIn::setCallTimeLimitForTesting(0);
        m_browser.reset();
        m_standin.reset();
    }

    // Follows one sign-in through all three uses of its result: the authorization query the
    // browser received, the ID token exchanged through SignInExchange, and revocation through
    // disconnectAccount.
    void codeFlowWithPkceGivesAnIdTokenTheServiceAccepts()
    {
        GoogleSignIn client;
        Outcome o;
        client.signIn(true, this, o.callback());
        QTRY_VERIFY(o.result);
        // QVERIFY2 prints the sign-in's error text, so a failure shows why.
        QVERIFY2(o.result->account, qPrintable(o.result->error));
        QVERIFY(client.hasCurrentUser());

        // Exactly one page was opened for the whole sign-in.
        QCOMPARE(m_browser->opened.size(), 1);
        auto param = [this](const char *key) { return m_browser->asked(key); };
        QCOMPARE(QUrl(param("redirect_uri")).host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(param("scope"), QStringLiteral("email https://www.googleapis.com/auth/userinfo.profile"));
        QCOMPARE(param("code_challenge_method"), QStringLiteral("S256"));
        // signIn(true, ...) asks for account selection; answerWithAnotherStateIsIgnored passes
        // false and expects no prompt parameter at all.
        QCOMPARE(param("prompt"), QStringLiteral("select_account"));
        QVERIFY(param("state").size() >= 32);

        // The ID token is what the web service takes for a session.
        std::optional<UserProfile> user;
        // The exchange answers asynchronously, so user is filled from its callback and polled with
        // QTRY_VERIFY.
        SignInExchange::exchangeIdToken(o.result->account->idToken, this,
                                        [&user](std::optional<UserProfile> u, QString) { user = u; });
        QTRY_VERIFY(user);
        QCOMPARE(user->email, m_standin->options.userEmail);

        bool revoked = false;
        // error starts as a non-empty marker, so the comparison below proves the callback really
        // set it to an empty string.
        QString error = QStringLiteral("unset");
        client.disconnectAccount(this, [&](QString e) {
            revoked = true;
            error = e;
        });
        QTRY_VERIFY(revoked);
        QCOMPARE(error, QString());
        // The server counted one revocation, so disconnectAccount reached the revoke endpoint
        // exactly once.
        QCOMPARE(m_standin->counters.revocations, 1);
        QVERIFY(!client.hasCurrentUser());
    }

    // The sign-in finishes well inside a 1000 ms limit; waiting 1500 ms afterwards, with the
    // limit's warning turned into a failure, shows that the limit ended with the sign-in and did
    // not sign the user out.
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

    // forgeFirst is set on the browser; the sign-in must still succeed with a single token
    // request, so whatever that first answer carried was never traded for a token.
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
        // With false no prompt parameter is sent, unlike the true call in the first test.
        QVERIFY(m_browser->asked("prompt").isEmpty());
    }

    // A refused consent ends with neither account nor error, the same empty pair that cancel
    // gives, and no code is ever traded.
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

    // A token endpoint that never stops, announces too much or trickles: the sign-in ends with
    // what went wrong, long before the wait for the browser would, and little is ever held.
    void hostileTokenReplyEndsTheSignIn_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("pace");
        QTest::addColumn<QString>("error");
        // Only the status line and first header, left open so each row adds its own headers and
        // the blank line.
        const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        const QString tooLarge = QStringLiteral("Google's token reply is too large");
        // Opens a JSON object and an id_token string without closing either.
        const QByteArray opening = "{\"id_token\":\"";
        // With Connection: close and no length, the body ends only when the client stops reading,
        // so the size bound must end it.
        QTest::newRow("endless") << ok + "Connection: close\r\n\r\n" << opening << int(Pace::Flood) << tooLarge;
        // The chunk size "d" is hexadecimal for 13, the length of opening: 1 + 1 + 8 + 1 + 1 + 1
        // characters.
        QTest::newRow("endless chunked") << ok + "Transfer-Encoding: chunked\r\n\r\n"
                                         << "d\r\n" + opening + "\r\n"
                                         << int(Pace::FloodChunked) << tooLarge;
        // 1073741824 is 2^30 bytes; the expected error is the size one, and the test also checks
        // that under 1 MB was ever held.
        QTest::newRow("1 GB declared") << ok + "Content-Length: 1073741824\r\n\r\n"
                                       << opening << int(Pace::Flood) << tooLarge;
        // Held open after a 4 MB header line: refused long before even the short time limit.
        QTest::newRow("4 MB header line")
            << ok + "X-Big: " + QByteArray(4 * 1024 * 1024, 'a') + "\r\nContent-Length: 2\r\n\r\n"
            << QByteArray("{") << int(Pace::Trickle) << tooLarge;
        // A trickle never exceeds a size bound, so here only the call time limit ends it, which is
        // why this row alone expects the timeout message.
        QTest::newRow("trickling") << ok + "Connection: close\r\n\r\n"
                                   << opening << int(Pace::Trickle)
                                   << QStringLiteral("Google's token endpoint did not answer in time");
    }
    void hostileTokenReplyEndsTheSignIn()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, body);
        QFETCH(int, pace);
        QFETCH(QString, error);
        RawReplyServer tokenEndpoint(head, body, Pace(pace));
        // Only the token address is overridden, so the authorization runs as in the other tests
        // and only the code exchange meets the raw reply.
        AppConfig::setOverride(QStringLiteral("googleTokenUrl"), tokenEndpoint.baseUrl() + QStringLiteral("/token"));
        // A short limit only where it is what ends the call.
        if (Pace(pace) == Pace::Trickle)
            GoogleSignIn::setCallTimeLimitForTesting(1000);
        // Reset so the peak checked below covers only this sign-in.
        BoundedReply::resetPeakForTesting();
        GoogleSignIn client;
        Outcome o;
        client.signIn(false, this, o.callback());
        // 10 s is only a ceiling; each row ends on size or on the 1000 ms call limit.
        QTRY_VERIFY_WITH_TIMEOUT(o.result, 10000);
        QCOMPARE(o.result->error, error);
        QVERIFY(!o.result->account);
        QVERIFY(!client.hasCurrentUser());
        // Under 1 MB held at any moment, whether the reply was a 4 MB header line, an endless body
        // or a trickle.
        QVERIFY2(BoundedReply::peakBytesForTesting() < 1024 * 1024,
                 qPrintable(QString::number(BoundedReply::peakBytesForTesting())));
        // Every connection the endpoint accepted has been closed, so no refused reply leaves a
        // socket open.
        QTRY_COMPARE(tokenEndpoint.closed(), tokenEndpoint.connections());
    }

    // Once the endpoint has sent bytes the code exchange is under way; cancel must then end the
    // sign-in at once with an empty result and close the one connection instead of waiting on the
    // trickle.
    void cancelStopsTheTokenDownload()
    {
        RawReplyServer tokenEndpoint("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "{", Pace::Trickle);
        AppConfig::setOverride(QStringLiteral("googleTokenUrl"), tokenEndpoint.baseUrl() + QStringLiteral("/token"));
        GoogleSignIn client;
        Outcome o;
        client.signIn(false, this, o.callback());
        QTRY_VERIFY(tokenEndpoint.sent() > 0); // the browser has answered; the token is coming
        client.cancel();
        QTRY_VERIFY(o.result);
        QVERIFY(!o.result->account);
        QVERIFY(o.result->error.isEmpty()); // as when the user declines
        QCOMPARE(tokenEndpoint.connections(), 1);
        QTRY_COMPARE(tokenEndpoint.closed(), 1);
    }

    // The sign-in uses the normal endpoints; only afterwards is the revoke address pointed at a
    // server flooding one-byte chunks of "{", so the body never ends and the size bound has to cut
    // it.
    void endlessRevokeReplyIsCut()
    {
        GoogleSignIn client;
        Outcome o;
        client.signIn(false, this, o.callback());
        QTRY_VERIFY(o.result);
        QVERIFY2(o.result->account, qPrintable(o.result->error));
        RawReplyServer revoke("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "1\r\n{\r\n",
                              Pace::FloodChunked);
        AppConfig::setOverride(QStringLiteral("googleRevokeUrl"), revoke.baseUrl() + QStringLiteral("/revoke"));
        BoundedReply::resetPeakForTesting();
        std::optional<QString> error;
        client.disconnectAccount(this, [&error](QString e) { error = e; });
        QTRY_VERIFY_WITH_TIMEOUT(error, 10000);
        QCOMPARE(*error, QStringLiteral("Google's revoke reply is too large"));
        QVERIFY2(BoundedReply::peakBytesForTesting() < 1024 * 1024,
                 qPrintable(QString::number(BoundedReply::peakBytesForTesting())));
    }

    // Each row breaks one rule for a provider address, and the expected error names that rule.
    void badProviderAddressSaysWhatIsWrong_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain http") << "googleAuthorizationUrl"
                                    << "http://accounts.example.com/auth"
                                    << "The Google sign-in address must use https";
        QTest::newRow("line break") << "googleTokenUrl"
                                    << "https://oauth2.example.com/token\r\nX: 1"
                                    << "The Google token address contains a control character (such as a line break)";
        // The text before "@" is user info, so this address's host is evil.example, not
        // oauth2.example.com.
        QTest::newRow("user info") << "googleTokenUrl"
                                   << "https://oauth2.example.com@evil.example/token"
                                   << "The Google token address must not contain a user name or password";
    }
    // The bad address is refused before any page opens, even in the token rows, whose address
    // would only be used after the browser.
    void badProviderAddressSaysWhatIsWrong()
    {
        QFETCH(QString, setting);
        QFETCH(QString, address);
        QFETCH(QString, error);
        AppConfig::setOverride(setting, address);
        GoogleSignIn client;
        Outcome o;
        client.signIn(false, this, o.callback());
        QTRY_VERIFY(o.result);
        QCOMPARE(o.result->error, error);
        QVERIFY(m_browser->opened.isEmpty());
    }

    // Checks only that there is some error and no page, without fixing the message text as the
    // plain http row does.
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
    // Made in init and dropped in cleanup, so options a test changes, such as denyConsent, do not
    // reach the next test.
    std::unique_ptr<StandinServer> m_standin;
    std::unique_ptr<RedirectBrowser> m_browser;
};

// Unlike the listener test's QTEST_GUILESS_MAIN, this main creates a GUI application object.
QTEST_MAIN(TestGoogleSignIn)
#include "tst_googlesignin.moc"
