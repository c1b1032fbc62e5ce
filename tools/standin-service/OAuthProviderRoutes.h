#pragma once

#include "StandinReply.h"

#include <QHash>
#include <QSet>
#include <QString>

class QHttpServerRequest;
class StandinServer;

// A Google-like sign-in provider for the code flow with PKCE: GET /oauth/authorize consents at
// once and redirects back to the loopback address with a code and the state; POST /oauth/token
// trades the code (with its verifier) for tokens, an ID token among them, that /auth/google
// accepts; POST /oauth/revoke ends an access token.
class OAuthProviderRoutes
{
public:
    explicit OAuthProviderRoutes(StandinServer &server);

private:
    struct PendingCode
    {
        QString clientId;
        QString redirectUri;
        QString challenge;
    };

    StandinReply authorize(const QHttpServerRequest &request);
    StandinReply token(const QHttpServerRequest &request);
    StandinReply revoke(const QHttpServerRequest &request);

    StandinServer &m_server;
    QHash<QString, PendingCode> m_codes;
    QSet<QString> m_accessTokens;
};
