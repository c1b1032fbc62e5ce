#pragma once

#include "account/SignInStatus.h"
#include "account/UserProfile.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QSettings;

// The value of signInStatus() while signed in.
inline constexpr int kSignedIn = 201;

enum class VerifyOutcome { authenticated, rejected, networkError };
QString verifyOutcomeText(VerifyOutcome outcome); // "_VerifyOutcome.authenticated", ...

struct VerifyResult
{
    VerifyOutcome outcome = VerifyOutcome::networkError;
};

struct AuthInitResult
{
    bool authenticated = false;
};

// The web service's token and the signed-in user, in memory and across runs: the token in the
// Secret Service under "jwt_token" (memory only for the run when there is none), the user as
// compact JSON under "user_data" in the preferences store.
class SessionStore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    static constexpr const char *kJwtKey = "jwt_token";
    static constexpr const char *kUserKey = "user_data";

    std::optional<QString> jwt;
    std::optional<UserProfile> user;

    // Every operation below completes later; `done` (optional) runs once, on the UI thread, and
    // only while `context` is alive. Storage failures are swallowed.
    void saveSession(const QString &jwt, const UserProfile &user, QObject *context = nullptr,
                     std::function<void()> done = {});
    void saveUserData();
    void updateTriedGuidance(const TriedGuidance &triedGuidance);
    void clearSession(QObject *context = nullptr, std::function<void()> done = {});

    // The stored token, checked with the web service (10-second limit).
    void verifyJwt(QObject *context, std::function<void(VerifyResult)> done);
    // At start: restores the stored session and decides whether the user counts as signed in,
    // offline with the cached user when the service cannot be reached.
    void initializeAuth(QObject *context, std::function<void(AuthInitResult)> done);

    // The preferences store (INI); the same file every time.
    static std::unique_ptr<QSettings> openPreferences();

    // Whether the keyring holds a read or a write of the token: it may be asking the user for a
    // password in a window of its own. keyringWaitChanged tells each change.
    bool isWaitingForKeyring() const { return m_keyringCalls > 0; }
    // False once the keyring has refused the session saved last: it is kept for this run only.
    bool isRemembered() const { return m_remembered; }

    // Forgets the in-memory session as a new process would start (tests).
    void resetForTesting();

signals:
    void keyringWaitChanged(bool waiting);

private:
    void countKeyringCall(int change);

    int m_keyringCalls = 0;
    bool m_remembered = true;
};

// The one store of the process.
SessionStore &currentSession();
