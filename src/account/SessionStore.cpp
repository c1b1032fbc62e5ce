#include "account/SessionStore.h"

#include "account/SecretStore.h"
#include "common/ContextGuard.h"
#include "common/LogCategories.h"
#include "common/WebServiceClient.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>

namespace {
bool syncPreferences(QSettings &settings)
{
    settings.sync();
    return settings.status() == QSettings::NoError;
}
} // namespace

QString verifyOutcomeText(VerifyOutcome outcome)
{
    switch (outcome) {
    case VerifyOutcome::authenticated:
        return QStringLiteral("_VerifyOutcome.authenticated");
    case VerifyOutcome::rejected:
        return QStringLiteral("_VerifyOutcome.rejected");
    case VerifyOutcome::networkError:
        break;
    }
    return QStringLiteral("_VerifyOutcome.networkError");
}

SessionStore &currentSession()
{
    static QPointer<SessionStore> s_store;
    if (!s_store)
        s_store = new SessionStore(QCoreApplication::instance());
    return *s_store;
}

std::unique_ptr<QSettings> SessionStore::openPreferences()
{
    // QSettings opens whatever stands at its path: a pipe there would hold the window.
    JsonFile::moveAsideIfNotStorable(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                                     QStringLiteral("/tavrelune/preferences.ini"));
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tavrelune"),
                                       QStringLiteral("preferences"));
}

void SessionStore::saveSession(const QString &newJwt, const UserProfile &newUser, QObject *context,
                               std::function<void()> done)
{
    jwt = newJwt;
    user = newUser;
    const QByteArray userJson = JsonFile::dump(userProfileToJson(newUser));
    auto finish = whileAlive(context, [done] {
        if (done)
            done();
    });
    countKeyringCall(1);
    SecretStore::write(QLatin1String(kJwtKey), newJwt, this, [this, userJson, finish](bool stored) {
        countKeyringCall(-1);
        m_remembered = stored;
        std::unique_ptr<QSettings> prefs = openPreferences();
        // A token once kept in plain text goes now; the new one is never written there.
        prefs->remove(QLatin1String(kJwtKey));
        if (stored)
            prefs->setValue(QLatin1String(kUserKey), QString::fromUtf8(userJson));
        else
            qCWarning(lcAccount).noquote() << QStringLiteral("Session kept in memory only: no secret storage");
        if (!syncPreferences(*prefs))
            qCWarning(lcAccount).noquote() << QStringLiteral("Error saving session: preferences store not writable");
        finish();
    });
}

void SessionStore::saveUserData()
{
    if (!user)
        return;
    std::unique_ptr<QSettings> prefs = openPreferences();
    prefs->setValue(QLatin1String(kUserKey), QString::fromUtf8(JsonFile::dump(userProfileToJson(*user))));
    if (!syncPreferences(*prefs))
        qCWarning(lcAccount).noquote() << QStringLiteral("Error saving user data: preferences store not writable");
}

void SessionStore::updateTriedGuidance(const TriedGuidance &triedGuidance)
{
    if (!user)
        return;
    user = user->copyWith(triedGuidance);
    saveUserData();
}

void SessionStore::clearSession(QObject *context, std::function<void()> done)
{
    auto finish = whileAlive(context, [done] {
        if (done)
            done();
    });
    SecretStore::remove(QLatin1String(kJwtKey), this, [this, finish](bool) {
        std::unique_ptr<QSettings> prefs = openPreferences();
        prefs->remove(QLatin1String(kJwtKey));
        prefs->remove(QLatin1String(kUserKey));
        if (!syncPreferences(*prefs))
            qCWarning(lcAccount).noquote() << QStringLiteral("Error clearing session: preferences store not writable");
        jwt.reset();
        user.reset();
        setSignInStatus(0);
        finish();
    });
}

void SessionStore::verifyJwt(QObject *context, std::function<void(VerifyResult)> done)
{
    auto finish = whileAlive(context, [done](VerifyOutcome outcome) { done(VerifyResult{outcome}); });
    if (!jwt || jwt->isEmpty()) {
        QTimer::singleShot(0, this, [finish] { finish(VerifyOutcome::rejected); });
        return;
    }
    OrderedJson body = OrderedJson::object();
    body["token"] = stdstr(*jwt);
    WebServiceClient::postJson(
        QStringLiteral("/api/verify-jwt"), body, this, [this, finish](const WebServiceReply &reply) {
            auto networkError = [&finish](const QString &why) {
                qCWarning(lcAccount).noquote() << QStringLiteral("Network/timeout error verifying JWT: ") + why;
                finish(VerifyOutcome::networkError);
            };
            if (!reply.hasHttpReply())
                return networkError(reply.errorText);
            if (reply.httpStatus == 401 || reply.httpStatus == 403)
                return finish(VerifyOutcome::rejected);
            if (reply.httpStatus != 200) {
                qCWarning(lcAccount).noquote()
                    << QStringLiteral("Unexpected status code from verify-jwt: ") + QString::number(reply.httpStatus);
                return finish(VerifyOutcome::networkError);
            }
            if (!reply.object)
                return networkError(QStringLiteral("reply is not a JSON object"));
            if (reply.status() != QLatin1String("success"))
                return finish(VerifyOutcome::rejected);
            const auto it = reply.object->find("user");
            QString error = QStringLiteral("user is missing");
            std::optional<UserProfile> verified;
            if (it != reply.object->end())
                verified = userProfileFromJson(*it, &error);
            if (!verified)
                return networkError(error);
            user = *verified;
            saveUserData();
            setSignInStatus(kSignedIn);
            finish(VerifyOutcome::authenticated);
        });
}

void SessionStore::initializeAuth(QObject *context, std::function<void(AuthInitResult)> done)
{
    auto finish = whileAlive(context, [done](bool authenticated) { done(AuthInitResult{authenticated}); });
    countKeyringCall(1);
    SecretStore::read(QLatin1String(kJwtKey), this, [this, finish](std::optional<QString> secret) {
        countKeyringCall(-1);
        std::unique_ptr<QSettings> prefs = openPreferences();
        if (prefs->status() != QSettings::NoError) {
            qCWarning(lcAccount).noquote()
                << QStringLiteral("Error initializing auth: preferences store cannot be read");
            if (!jwt)
                return clearSession(nullptr, [finish] { finish(false); });
            return finish(false);
        }
        // A token from before it was kept protected is still honoured.
        if (!secret || secret->isEmpty()) {
            const QString plain = prefs->value(QLatin1String(kJwtKey)).toString();
            secret = plain.isEmpty() ? std::nullopt : std::optional<QString>(plain);
        }
        jwt = secret;
        if (!jwt) {
            qCDebug(lcAccount).noquote() << QStringLiteral("No JWT found");
            return finish(false);
        }
        if (prefs->contains(QLatin1String(kUserKey))) {
            bool ok = false;
            const OrderedJson cached =
                JsonFile::parse(prefs->value(QLatin1String(kUserKey)).toString().toUtf8(), nullptr, &ok);
            user = ok ? userProfileFromJson(cached) : std::nullopt;
        }
        const bool hasCachedUser = user.has_value();
        verifyJwt(this, [this, finish, hasCachedUser](VerifyResult result) {
            switch (result.outcome) {
            case VerifyOutcome::networkError:
                if (!hasCachedUser) {
                    qCWarning(lcAccount).noquote()
                        << QStringLiteral("Network error and no cached user data, clearing auth");
                    return clearSession(nullptr, [finish] { finish(false); });
                }
                qCWarning(lcAccount).noquote() << QStringLiteral("Network error during verify, using cached user data");
                setSignInStatus(kSignedIn);
                return finish(true);
            case VerifyOutcome::rejected:
                qCDebug(lcAccount).noquote() << QStringLiteral("JWT rejected by server, clearing auth");
                return clearSession(nullptr, [finish] { finish(false); });
            case VerifyOutcome::authenticated:
                qCDebug(lcAccount).noquote()
                    << QStringLiteral("Auth initialized for user: ") + (user ? user->email : QString());
                return finish(true);
            }
        });
    });
}

void SessionStore::countKeyringCall(int change)
{
    const bool waiting = isWaitingForKeyring();
    m_keyringCalls += change;
    if (waiting != isWaitingForKeyring())
        emit keyringWaitChanged(isWaitingForKeyring());
}

void SessionStore::resetForTesting()
{
    m_remembered = true;
    jwt.reset();
    user.reset();
    setSignInStatus(0);
}
