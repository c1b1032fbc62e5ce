#pragma once

#include "common/JsonFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Signed tokens in the JWT shape (HS256 under a secret made at start): the provider's ID tokens
// and the service's own session tokens. Tokens of an earlier run no longer verify, as an expired
// token would not.
class StandinTokens
{
public:
    StandinTokens();

    QString sign(OrderedJson claims, int lifetimeSeconds) const;
    // The claims of a token this run signed and that has not expired; `kind` must match.
    std::optional<OrderedJson> verify(const QString &token, const char *kind) const;

    static QByteArray randomText(int length); // URL-safe characters

private:
    QByteArray m_secret;
};
