#include "StandinServer.h"
#include "account/SignInExchange.h"
#include "common/AppConfig.h"
#include "platform/ui/GoogleSignIn.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>
#include <QtTest>

namespace {
// Plays the browser: loads the provider's page and follows its redirect back to the loopback
// listener. Optionally first delivers a forged answer carrying the wrong state.
class Browser
{
public:
    QList<QUrl> opened;
    bool forgeFirst = false;

    GoogleSignIn::BrowserOpener opener()
    {
        return [this](const QUrl &url) {
            opened.append(url);
            QNetworkRequest request(url);
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            QNetworkReply *page = m_network.get(request);
            QObject::connect(page, &QNetworkReply::finished, page, [this, page, url] {
                page->deleteLater();
                const QUrl back = QUrl::fromEncoded(page->rawHeader("Location"));
                if (forgeFirst) {
                    QUrl forged(QUrlQuery(url).queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded));
                    forged.setQuery(QStringLiteral("code=4%2Fforged&state=not-yours"));
                    QNetworkReply *f = m_network.get(QNetworkRequest(forged));
                    QObject::connect(f, &QNetworkReply::finished, f, [this, f, back] {
                        f->deleteLater();
                        m_network.get(QNetworkRequest(back));
                    });
                    return;
                }
                m_network.get(QNetworkRequest(back));
            });
            return true;
        };
    }

private:
    QNetworkAccessManager m_network;
};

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
        m_standin = std::make_unique<StandinServer>();
        QVERIFY(m_standin->listen(0));
        for (const auto &[name, value] : m_standin->programSettings())
            AppConfig::setOverride(name, value);
        m_browser = std::make_unique<Browser>();
        GoogleSignIn::setBrowserOpener(m_browser->opener());
    }
    void cleanup()
    {
        GoogleSignIn::setBrowserOpener({});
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
        const QUrlQuery asked(m_browser->opened.first());
        auto param = [&asked](const char *key) { return asked.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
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
        QVERIFY(!QUrlQuery(m_browser->opened.first()).hasQueryItem(QStringLiteral("prompt")));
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
        AppConfig::setOverride(QStringLiteral("googleAuthorizationUrl"), QStringLiteral("http://accounts.example.com/auth"));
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
    std::unique_ptr<Browser> m_browser;
};

QTEST_MAIN(TestGoogleSignIn)
#include "tst_googlesignin.moc"
