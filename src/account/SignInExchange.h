#pragma once

#include "account/UserProfile.h"
#include "common/JsonFile.h"

#include <QString>
#include <functional>
#include <optional>

class QObject;

// The Google account's ID token exchanged for the web service's own token and user record.
namespace SignInExchange {

// POSTs the ID token to "/auth/google". Gives the reply object for HTTP 200, or a failure
// message ("Failed to verify token: 500", or the transport's own error).
void verifyGoogleToken(const QString &idToken, QObject *context,
                       std::function<void(std::optional<OrderedJson> reply, QString error)> done);

// The whole exchange: verifyGoogleToken, then the reply's "status", "jwt" and "user" checked, the
// session saved, and only then the program counts as signed in. Gives the user, or the failure
// message ("Authentication failed" when a refusal carries none).
void exchangeIdToken(const QString &idToken, QObject *context,
                     std::function<void(std::optional<UserProfile> user, QString error)> done);

} // namespace SignInExchange
