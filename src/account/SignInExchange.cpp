#include "account/SignInExchange.h"

#include "account/SessionStore.h"
#include "common/ContextGuard.h"
#include "common/WebServiceClient.h"

namespace SignInExchange {

void verifyGoogleToken(const QString &idToken, QObject *context,
                       std::function<void(std::optional<OrderedJson>, QString)> done)
{
    OrderedJson body = OrderedJson::object();
    body["token"] = stdstr(idToken);
    WebServiceClient::postJson(QStringLiteral("/auth/google"), body, context, [done](const WebServiceReply &reply) {
        if (!reply.hasHttpReply())
            return done(std::nullopt, reply.errorText);
        if (reply.httpStatus != 200)
            return done(std::nullopt, QStringLiteral("Failed to verify token: ") + QString::number(reply.httpStatus));
        if (!reply.object)
            return done(std::nullopt, QStringLiteral("Failed to verify token: the reply is not a JSON object"));
        done(*reply.object, QString());
    });
}

void exchangeIdToken(const QString &idToken, QObject *context,
                     std::function<void(std::optional<UserProfile>, QString)> done)
{
    auto deliver = whileAlive(context, done);
    // No context on the way: a session the service granted is saved even if the page has gone.
    verifyGoogleToken(idToken, nullptr, [deliver](std::optional<OrderedJson> reply, QString error) {
        if (!reply)
            return deliver(std::nullopt, error);
        const auto text = [&reply](const char *key) -> std::optional<QString> {
            const auto it = reply->find(key);
            return (it != reply->end() && it->is_string()) ? std::optional<QString>(qstr(it->get<std::string>()))
                                                           : std::nullopt;
        };
        if (text("status").value_or(QString()) != QLatin1String("success"))
            return deliver(std::nullopt, text("message").value_or(QStringLiteral("Authentication failed")));
        const std::optional<QString> jwt = text("jwt");
        if (!jwt || jwt->isEmpty())
            return deliver(std::nullopt, QStringLiteral("Authentication failed: no token in the reply"));
        const auto userIt = reply->find("user");
        QString userError = QStringLiteral("user is missing");
        const std::optional<UserProfile> user =
            userIt == reply->end() ? std::nullopt : userProfileFromJson(*userIt, &userError);
        if (!user)
            return deliver(std::nullopt, QStringLiteral("Authentication failed: ") + userError);
        // Signed in only once the whole exchange has succeeded and the session is saved.
        currentSession().saveSession(*jwt, *user, nullptr, [user, deliver] {
            setSignInStatus(kSignedIn);
            deliver(user, QString());
        });
    });
}

} // namespace SignInExchange
