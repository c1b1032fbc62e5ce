/*
 * Signs in with Google through the OAuth authorization-code flow with a hand-made PKCE challenge,
 * receives the answer on a loopback listener, and revokes the resulting access token on request.
 * signIn checks the configured addresses, then builds a LoopbackReplyHandler and a
 * QOAuth2AuthorizationCodeFlow, starts a time limit and calls grant; the flow then asks
 * openBrowser to show Google's page. The browser's answer reaches onCallback, which checks the
 * state, and the token call's reply reaches onTokenReply. Success, failure, the time limit and
 * cancel all end in finish, which hands the stored callback its result once.
 */
#include "platform/ui/GoogleSignIn.h"

#include "common/AppConfig.h"
#include "common/BoundedReply.h"
#include "common/ContextGuard.h"
#include "common/JsonFile.h"
#include "common/LogCategories.h"
#include "common/WebServiceClient.h"
#include "platform/ui/LoopbackReplyHandler.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

namespace {
// When set, this replaces launching the browser program, and a false return from it counts as a
// failure to open.
GoogleSignIn::BrowserOpener s_opener;

// The token and revoke calls, each as a whole; their replies are a few KB.
constexpr int kCallTimeLimitMs = 10000;
constexpr qint64 kMaxTokenReplyBytes = 256 * 1024;
constexpr qint64 kMaxRevokeReplyBytes = 64 * 1024;
// Zero or below means kCallTimeLimitMs. The value is read when a GoogleSignIn is built, so a test
// value only reaches objects made after it is set.
int s_callTimeLimitMs = 0;

int callTimeLimit()
{
    return s_callTimeLimitMs > 0 ? s_callTimeLimitMs : kCallTimeLimitMs;
}
// How long the listener waits for the browser's answer before the sign-in gives up.
constexpr int kSignInTimeLimitMs = 5 * 60 * 1000;
int s_timeLimitMs = 0;

QString &browserProgram()
{
    static QString s_program = QStringLiteral("xdg-open");
    return s_program;
}

// Unreserved characters only, so neither the state nor the verifier needs encoding anywhere.
QByteArray randomToken(int length)
{
    // The alphabet has 66 usable characters; sizeof minus one leaves out the terminating NUL, so
    // the NUL is never drawn.
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    QByteArray out(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        out[i] = alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))];
    return out;
}

QUrl settingUrl(const char *name)
{
    return QUrl(AppConfig::value(QLatin1String(name)).trimmed(), QUrl::StrictMode);
}

// What is wrong with the address in setting `name` ("" when it may be used).
QString settingFault(const char *name, const QString &what)
{
    return WebServiceClient::addressFault(AppConfig::value(QLatin1String(name)).trimmed(), what);
}
} // namespace

QStringList GoogleSignIn::scopes()
{
    return {QStringLiteral("email"), QStringLiteral("https://www.googleapis.com/auth/userinfo.profile")};
}

void GoogleSignIn::setBrowserOpener(BrowserOpener opener)
{
    s_opener = std::move(opener);
}

void GoogleSignIn::setBrowserProgramForTesting(const QString &program)
{
    browserProgram() = program.isEmpty() ? QStringLiteral("xdg-open") : program;
}

int GoogleSignIn::timeLimitMs()
{
    return s_timeLimitMs > 0 ? s_timeLimitMs : kSignInTimeLimitMs;
}

void GoogleSignIn::setTimeLimitForTesting(int ms)
{
    s_timeLimitMs = ms;
}

void GoogleSignIn::setCallTimeLimitForTesting(int ms)
{
    s_callTimeLimitMs = ms;
}

void GoogleSignIn::cancel()
{
    // finish delivers an empty Result, with no account and no error text, unless an answer was
    // already delivered, in which case it does nothing.
    finish(Result{});
    // A token reply still coming is not wanted any more.
    m_flowNetwork->cancelAll();
    // No answer is on its way: the port closes now.
    if (m_handler)
        m_handler->close();
}

// xdg-open exits non-zero when it finds no browser; QDesktopServices would report success.
void GoogleSignIn::openBrowser(const QUrl &url)
{
    // The address is recorded and announced before any attempt to open it, so it is known even
    // when opening fails.
    m_browserAddress = url;
    emit browserAddressReady(url);
    const auto failed = [this] {
        m_browserFailed = true;
        emit browserOpenFailed();
    };
    if (s_opener) {
        if (!s_opener(url))
            failed();
        return;
    }
    auto *process = new QProcess(this);
    process->setProgram(browserProgram());
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A non-zero exit or a crash counts as a failure, and the process object is freed with
    // deleteLater once it ends.
    connect(process, &QProcess::finished, this, [process, failed](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || exitCode != 0) {
            qCWarning(lcPlatform).noquote()
                << QStringLiteral("Google sign-in: the browser could not be opened, exit code ") +
                       QString::number(exitCode);
            failed();
        }
    });
    connect(process, &QProcess::errorOccurred, this, [process, failed](QProcess::ProcessError error) {
        // Only a failure to start is handled here; other errors are followed by finished, which
        // handles them.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        qCWarning(lcPlatform).noquote() << QStringLiteral("Google sign-in: ") + process->errorString();
        failed();
    });
    process->start();
}

GoogleSignIn::GoogleSignIn(QObject *parent) : QObject(parent)
{
    // Every call is bounded in bytes and in total time, the OAuth flow's token call included.
    m_network = new BoundedNetworkAccessManager(kMaxRevokeReplyBytes, callTimeLimit(), this);
    // Token replies may be up to 256 KB and revoke replies up to 64 KB, and both managers have the
    // same time limit.
    m_flowNetwork = new BoundedNetworkAccessManager(kMaxTokenReplyBytes, callTimeLimit(), this);
    for (QNetworkAccessManager *network : {m_network, m_flowNetwork}) {
        network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
        network->setTransferTimeout(callTimeLimit());
    }
}

GoogleSignIn::~GoogleSignIn() = default;

void GoogleSignIn::signInSilently(QObject *context, std::function<void(std::optional<GoogleAccount>)> done)
{
    // No silent sign-in is attempted: done is given no account on the next event loop turn,
    // through whileAlive with context.
    QTimer::singleShot(0, this, whileAlive(context, [done] { done(std::nullopt); }));
}

void GoogleSignIn::finish(Result result)
{
    // m_done is cleared before it is called, so a second finish, for example from the time limit
    // or cancel after an answer, does nothing.
    if (!m_done)
        return;
    auto done = std::move(m_done);
    m_done = nullptr;
    // The sign-in has its answer: nothing is waited for any more.
    if (m_timeLimit)
        m_timeLimit->stop();
    if (m_handler) {
        // The browser's request may still be answering; stop listening once it is done.
        QTimer::singleShot(0, m_handler, [handler = m_handler] { handler->close(); });
    }
    // A result without an account leaves the account from an earlier sign-in in place.
    if (result.account)
        m_account = result.account;
    done(result);
}

void GoogleSignIn::signIn(bool chooseAccount, QObject *context, std::function<void(Result)> done)
{
    auto deliver = whileAlive(context, std::move(done));
    // While a flow object exists, a second call gets an error on the next turn and its callback is
    // never stored.
    if (m_flow) {
        QTimer::singleShot(0, this, [deliver] {
            deliver(Result{std::nullopt, QStringLiteral("A sign-in is already running")});
        });
        return;
    }
    // Stored before the checks, so every failure below reaches the caller through finish.
    m_done = [deliver](Result r) { deliver(r); };
    auto failLater = [this](const QString &error) {
        // Deferred so the callback is never called from inside signIn itself, even for a
        // configuration fault.
        QTimer::singleShot(0, this, [this, error] { finish(Result{std::nullopt, error}); });
    };

    const QUrl authorizationUrl = settingUrl("googleAuthorizationUrl");
    const QUrl tokenUrl = settingUrl("googleTokenUrl");
    const QString clientId = AppConfig::value(QStringLiteral("googleOAuthClientId")).trimmed();
    if (clientId.isEmpty())
        return failLater(QStringLiteral("Google sign-in is not configured"));
    const QString fault = settingFault("googleAuthorizationUrl", QStringLiteral("The Google sign-in address"));
    if (!fault.isEmpty())
        return failLater(fault);
    const QString tokenFault = settingFault("googleTokenUrl", QStringLiteral("The Google token address"));
    if (!tokenFault.isEmpty())
        return failLater(tokenFault);

    m_handler = new LoopbackReplyHandler(this);
    if (!m_handler->isListening())
        return failLater(QStringLiteral("Cannot receive the sign-in answer on 127.0.0.1"));

    m_flow = new QOAuth2AuthorizationCodeFlow(m_flowNetwork, this);
    m_flow->setAuthorizationUrl(authorizationUrl);
    m_flow->setAccessTokenUrl(tokenUrl);
    m_flow->setClientIdentifier(clientId);
    const QString secret = AppConfig::value(QStringLiteral("googleOAuthClientSecret"));
    if (!secret.isEmpty())
        m_flow->setClientIdentifierSharedKey(secret);
    m_flow->setScope(scopes().join(QLatin1Char(' ')));
    // A 43-character random state; onCallback ignores any answer that does not carry it back.
    m_state = QString::fromLatin1(randomToken(43));
    m_flow->setState(m_state);
    m_flow->setReplyHandler(m_handler);

    // PKCE by hand: this Qt has no built-in support for it.
    m_verifier = randomToken(64);
    // The challenge is the SHA-256 of the verifier in unpadded base64url. Only the challenge goes
    // with the authorization request, and the verifier goes with the token call.
    const QByteArray challenge = QCryptographicHash::hash(m_verifier, QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    m_flow->setModifyParametersFunction(
        [this, challenge, chooseAccount](QAbstractOAuth::Stage stage, QMultiMap<QString, QVariant> *parameters) {
            if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
                parameters->insert(QStringLiteral("code_challenge"), QString::fromLatin1(challenge));
                parameters->insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
                if (chooseAccount)
                    parameters->insert(QStringLiteral("prompt"), QStringLiteral("select_account"));
            } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
                parameters->insert(QStringLiteral("code_verifier"), QString::fromLatin1(m_verifier));
                // This Qt percent-encodes the code from the answer once more before the form
                // encodes it again; Google's codes hold a "/" and would no longer match.
                const QString code = parameters->value(QStringLiteral("code")).toString();
                // A code that arrives as 4%2Fabc is turned back into 4/abc here, so the form's own
                // encoding sends it encoded only once.
                parameters->replace(QStringLiteral("code"), QUrl::fromPercentEncoding(code.toUtf8()));
            }
        });

    connect(m_flow, &QAbstractOAuth::authorizeWithBrowser, this, &GoogleSignIn::openBrowser);
    m_timeLimit = new QTimer(this);
    m_timeLimit->setSingleShot(true);
    // The message tells which stage ran out of time; cancel then ends the sign-in with no account
    // and no error text.
    connect(m_timeLimit, &QTimer::timeout, this, [this] {
        qCWarning(lcPlatform).noquote() << (m_callbackAccepted
                                                ? QStringLiteral("Google sign-in: no token in time")
                                                : QStringLiteral("Google sign-in: no answer from the browser in time"));
        cancel();
    });
    // Started before grant, so a browser that never answers still ends the sign-in after
    // timeLimitMs.
    m_timeLimit->start(timeLimitMs());
    connect(m_flow, &QAbstractOAuth2::authorizationCallbackReceived, this, &GoogleSignIn::onCallback);
    // The token call's reply comes through the handler, which reports the status, the body and any
    // network error.
    connect(m_handler, &LoopbackReplyHandler::tokenReplyFinished, this, &GoogleSignIn::onTokenReply);
    m_flow->grant();
}

void GoogleSignIn::onCallback(const QVariantMap &data)
{
    // An answer without our state did not come from the page we opened: ignore it (Qt's flow
    // ignores it as well) and keep waiting for the real one.
    if (m_callbackAccepted || data.value(QStringLiteral("state")).toString() != m_state) {
        qCWarning(lcPlatform).noquote() << QStringLiteral(
            "Google sign-in: ignored an answer without the expected state");
        return;
    }
    // Only the first matching answer is taken; later ones are ignored by the check above, even
    // when they carry the right state.
    m_callbackAccepted = true;
    // When a code is present nothing is finished here: the flow goes on to the token call, whose
    // reply reaches onTokenReply.
    if (data.contains(QStringLiteral("error")) || data.value(QStringLiteral("code")).toString().isEmpty()) {
        // The user declined (or closed) Google's page: no account.
        finish(Result{});
    }
}

void GoogleSignIn::onTokenReply(int httpStatus, const QByteArray &body, const QString &networkError)
{
    // Status 0 means no HTTP answer came at all, so the network error text is passed on.
    if (httpStatus == 0)
        return finish(Result{std::nullopt, networkError});
    bool ok = false;
    const OrderedJson reply = JsonFile::parse(body, nullptr, &ok);
    // Any other status, or a body that is not a JSON object, fails with that status; a 400, for
    // example, gives a message ending in 400.
    if (httpStatus != 200 || !ok || !reply.is_object())
        return finish(
            Result{std::nullopt, QStringLiteral("Google's token endpoint answered ") + QString::number(httpStatus)});
    GoogleAccount account;
    // Missing or non-string keys give empty strings, and the account is delivered even when both
    // tokens are empty.
    const auto text = [&reply](const char *key) {
        const auto it = reply.find(key);
        return (it != reply.end() && it->is_string()) ? qstr(it->get<std::string>()) : QString();
    };
    account.idToken = text("id_token");
    account.accessToken = text("access_token");
    finish(Result{account, QString()});
}

void GoogleSignIn::disconnectAccount(QObject *context, std::function<void(QString)> done)
{
    auto deliver = whileAlive(context, std::move(done));
    const QUrl revokeUrl = settingUrl("googleRevokeUrl");
    // With nothing to revoke, the caller gets an empty string, the same answer as a successful
    // revoke.
    if (!m_account || m_account->accessToken.isEmpty()) {
        QTimer::singleShot(0, this, [deliver] { deliver(QString()); });
        return;
    }
    const QString fault = settingFault("googleRevokeUrl", QStringLiteral("The Google revoke address"));
    if (!fault.isEmpty()) {
        QTimer::singleShot(0, this, [deliver, fault] { deliver(fault); });
        return;
    }
    QNetworkRequest request(revokeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("token"), QString::fromLatin1(QUrl::toPercentEncoding(m_account->accessToken)));
    QNetworkReply *reply = m_network->post(request, form.toString(QUrl::FullyEncoded).toUtf8());
    connect(reply, &QNetworkReply::finished, this, [this, reply, deliver] {
        reply->deleteLater();
        BoundedReply *bounds = BoundedReply::of(reply);
        // Size and time stops are reported before the HTTP status is looked at.
        if (bounds && bounds->stop() == BoundedReply::Stop::TooLarge)
            return deliver(QStringLiteral("Google's revoke reply is too large"));
        if (bounds && bounds->stop() == BoundedReply::Stop::TimedOut)
            return deliver(QStringLiteral("Google's revoke endpoint did not answer in time"));
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return deliver(reply->errorString());
        if (status.toInt() != 200)
            return deliver(QStringLiteral("Google's revoke endpoint answered ") + QString::number(status.toInt()));
        // The account is forgotten only on a 200; any failure keeps it, so the revoke can be tried
        // again.
        m_account.reset();
        deliver(QString());
    });
}
