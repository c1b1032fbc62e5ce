#include "OAuthProviderRoutes.h"

#include "StandinServer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QUrl>
#include <QUrlQuery>

namespace {
constexpr const char *kProfileScope = "https://www.googleapis.com/auth/userinfo.profile";

OrderedJson oauthError(const char *code)
{
    OrderedJson j = OrderedJson::object();
    j["error"] = code;
    return j;
}

bool isLoopbackHttp(const QUrl &url)
{
    return url.isValid() && url.scheme() == QLatin1String("http") &&
           (url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback());
}

QString formValue(const QUrlQuery &form, const char *key)
{
    return form.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

// Form bodies encode a space as "+", which QUrlQuery leaves alone.
QUrlQuery parseForm(const QByteArray &body)
{
    QByteArray b = body;
    b.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(b));
}
} // namespace

OAuthProviderRoutes::OAuthProviderRoutes(StandinServer &server) : m_server(server)
{
    server.http().route(QStringLiteral("/oauth/authorize"), QHttpServerRequest::Method::Get,
                        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                            m_server.send(authorize(request), std::move(responder));
                        });
    server.http().route(QStringLiteral("/oauth/token"), QHttpServerRequest::Method::Post,
                        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                            m_server.send(token(request), std::move(responder));
                        });
    server.http().route(QStringLiteral("/oauth/revoke"), QHttpServerRequest::Method::Post,
                        [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                            m_server.send(revoke(request), std::move(responder));
                        });
}

StandinReply OAuthProviderRoutes::authorize(const QHttpServerRequest &request)
{
    const QUrlQuery q = request.query();
    auto param = [&q](const char *key) { return q.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
    const QUrl redirect(param("redirect_uri"));
    // Never redirect to an address the client did not prove to be its own loopback listener.
    if (param("client_id") != m_server.options.clientId || !isLoopbackHttp(redirect))
        return StandinReply::html(400, "<p>Unknown client or redirect address.</p>");

    QUrlQuery back;
    const QString state = param("state");
    const QStringList scopes = param("scope").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString refusal;
    if (m_server.options.denyConsent)
        refusal = QStringLiteral("access_denied");
    else if (param("response_type") != QLatin1String("code") || state.isEmpty())
        refusal = QStringLiteral("invalid_request");
    else if (param("code_challenge").isEmpty() || param("code_challenge_method") != QLatin1String("S256"))
        refusal = QStringLiteral("invalid_request");
    else if (!scopes.contains(QLatin1String("email")) || !scopes.contains(QLatin1String(kProfileScope)))
        refusal = QStringLiteral("invalid_scope");

    if (!refusal.isEmpty()) {
        back.addQueryItem(QStringLiteral("error"), refusal);
    } else {
        // Google's codes hold a "/", which the client must carry through its encodings intact.
        const QString code = QStringLiteral("4/") + QString::fromLatin1(StandinTokens::randomText(40));
        m_codes.insert(code, {param("client_id"), redirect.toString(), param("code_challenge")});
        back.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(code)));
    }
    back.addQueryItem(QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(state)));
    QUrl target = redirect;
    target.setQuery(back);
    return StandinReply::redirect(target.toEncoded());
}

StandinReply OAuthProviderRoutes::token(const QHttpServerRequest &request)
{
    ++m_server.counters.tokenRequests;
    const QUrlQuery form = parseForm(request.body());
    if (formValue(form, "grant_type") != QLatin1String("authorization_code"))
        return StandinReply::json(400, oauthError("unsupported_grant_type"));
    const QString code = formValue(form, "code");
    const auto pending = m_codes.constFind(code);
    if (pending == m_codes.cend())
        return StandinReply::json(400, oauthError("invalid_grant"));
    const PendingCode expected = *pending;
    m_codes.remove(code); // one use only
    const QByteArray verifier = formValue(form, "code_verifier").toLatin1();
    const QByteArray challenge = QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
                                     .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (formValue(form, "client_id") != expected.clientId || formValue(form, "redirect_uri") != expected.redirectUri ||
        verifier.isEmpty() || QString::fromLatin1(challenge) != expected.challenge)
        return StandinReply::json(400, oauthError("invalid_grant"));
    if (!m_server.options.clientSecret.isEmpty() && formValue(form, "client_secret") != m_server.options.clientSecret)
        return StandinReply::json(401, oauthError("invalid_client"));

    OrderedJson id = OrderedJson::object();
    id["kind"] = "id";
    id["iss"] = "tavrelune-standin";
    id["aud"] = stdstr(expected.clientId);
    id["sub"] = "1001";
    id["email"] = stdstr(m_server.options.userEmail);
    id["name"] = stdstr(m_server.options.userName);
    const QString access = QStringLiteral("standin-access-") + QString::fromLatin1(StandinTokens::randomText(32));
    m_accessTokens.insert(access);
    OrderedJson reply = OrderedJson::object();
    reply["access_token"] = stdstr(access);
    reply["expires_in"] = 3599;
    reply["token_type"] = "Bearer";
    reply["scope"] = std::string("email ") + kProfileScope;
    reply["id_token"] = stdstr(m_server.tokens.sign(id, 3600));
    return StandinReply::json(200, reply);
}

StandinReply OAuthProviderRoutes::revoke(const QHttpServerRequest &request)
{
    const QString token = formValue(parseForm(request.body()), "token");
    if (!m_accessTokens.remove(token))
        return StandinReply::json(400, oauthError("invalid_token"));
    ++m_server.counters.revocations;
    return StandinReply::json(200, OrderedJson::object());
}
