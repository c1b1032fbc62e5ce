#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class BoundedNetworkAccessManager;
class QOAuth2AuthorizationCodeFlow;
class LoopbackReplyHandler;
class QTimer;

// A signed-in Google account: only the ID token is used by the program; the access token is kept
// to revoke the program's access on sign-out.
struct GoogleAccount
{
    QString idToken;
    QString accessToken;
};

// One Google sign-in client on the OAuth 2 code flow for installed apps: the system browser shows
// Google's page, the answer comes back to a listener on 127.0.0.1 only, PKCE (S256) binds the code
// to this client, and the state is checked. The endpoints, client id and secret are settings
// (googleAuthorizationUrl, googleTokenUrl, googleRevokeUrl, googleOAuthClientId,
// googleOAuthClientSecret).
class GoogleSignIn : public QObject
{
    Q_OBJECT
public:
    // Scopes: "email" and the user-profile scope.
    static QStringList scopes();

    struct Result
    {
        std::optional<GoogleAccount> account; // none and no error: the user declined
        QString error;
    };

    explicit GoogleSignIn(QObject *parent = nullptr);
    ~GoogleSignIn() override;

    // A browser-based client has no stored account to reuse quietly: always nothing.
    void signInSilently(QObject *context, std::function<void(std::optional<GoogleAccount>)> done);
    // Opens Google's page in the browser (asking to choose an account when `chooseAccount`) and
    // waits for its answer. `done` runs once, while `context` is alive.
    void signIn(bool chooseAccount, QObject *context, std::function<void(Result)> done);

    bool hasCurrentUser() const { return m_account.has_value(); }
    std::optional<GoogleAccount> currentUser() const { return m_account; }
    // Revokes the program's access to the account at Google; gives "" or the failure.
    void disconnectAccount(QObject *context, std::function<void(QString error)> done);
    // Forgets the account here.
    void signOut() { m_account.reset(); }
    // Stops waiting for the browser or the token: the listener closes, a token reply on its way is
    // dropped, and the sign-in ends without an account, as when the user declines. A sign-in left alone for
    // `timeLimitMs()` ends the same way.
    void cancel();
    // Google's page as given to the browser (empty until then), and whether no browser opened.
    QUrl browserAddress() const { return m_browserAddress; }
    bool browserFailed() const { return m_browserFailed; }
    static int timeLimitMs();
    static void setTimeLimitForTesting(int ms); // 0 restores the default
    // The limit on each network call (the token and revoke calls) of clients made from now on.
    static void setCallTimeLimitForTesting(int ms); // 0 restores the default

    // How Google's page is shown; tests follow the redirects themselves instead of a browser.
    using BrowserOpener = std::function<bool(const QUrl &)>;
    static void setBrowserOpener(BrowserOpener opener); // an empty one restores the system browser
    // The system browser is opened with this program (xdg-open); tests put a stand-in here, "" restores it.
    static void setBrowserProgramForTesting(const QString &program);

signals:
    // The address of Google's page, so the user can also open it in a browser of their own.
    void browserAddressReady(const QUrl &url);
    // The browser could not be opened (xdg-open failed or found none); the listener still waits.
    void browserOpenFailed();

private:
    void openBrowser(const QUrl &url);
    void finish(Result result);
    void onCallback(const QVariantMap &data);
    void onTokenReply(int httpStatus, const QByteArray &body, const QString &networkError);

    BoundedNetworkAccessManager *m_network = nullptr;     // the revoke call
    BoundedNetworkAccessManager *m_flowNetwork = nullptr; // the OAuth flow's token call
    QOAuth2AuthorizationCodeFlow *m_flow = nullptr;
    LoopbackReplyHandler *m_handler = nullptr;
    QPointer<QTimer> m_timeLimit;
    QByteArray m_verifier;
    QString m_state;
    bool m_callbackAccepted = false;
    QUrl m_browserAddress;
    bool m_browserFailed = false;
    std::function<void(Result)> m_done;
    std::optional<GoogleAccount> m_account;
};
