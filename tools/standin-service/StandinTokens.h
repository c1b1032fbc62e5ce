#pragma once

#include "common/JsonFile.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Signed tokens in the JWT shape (HS256): the provider's ID tokens and the service's own session
// tokens. The secret is made at start, so tokens of an earlier run no longer verify, as an expired
// token would not; or it is kept in a file, so they stay valid until they expire.
class StandinTokens
{
public:
    StandinTokens();

    // Signs with the secret kept in `path` from now on: read when the file is the user's own, a
    // plain file only the user can read; otherwise made and written there that way. False (with
    // `error`) when it cannot be written; the secret of this run is kept then.
    bool keepSecretIn(const QString &path, QString *error);

    QString sign(OrderedJson claims, int lifetimeSeconds) const;
    // The claims of a token this run signed and that has not expired; `kind` must match.
    std::optional<OrderedJson> verify(const QString &token, const char *kind) const;

    static QByteArray randomText(int length); // URL-safe characters

private:
    QByteArray m_secret;
};
