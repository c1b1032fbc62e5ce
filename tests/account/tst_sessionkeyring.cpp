#include "FakeWebService.h"
#include "account/SecretStore.h"
#include "account/SessionStore.h"
#include "common/AppConfig.h"

#include <QSettings>
#include <QtTest>

namespace {
std::optional<QString> readSecret()
{
    bool done = false;
    std::optional<QString> value;
    SecretStore::read(QLatin1String(SessionStore::kJwtKey), nullptr, [&](std::optional<QString> v) {
        value = v;
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return value;
}

const QByteArray kUser =
    R"({"id":7,"username":"Ann","email":"ann@x.org","created_at":"c","tried_guidance":{"newUserSetup":true}})";
} // namespace

// With a Secret Service running (a throwaway keyring): the token is kept there, never in the
// preferences file.
class TestSessionKeyring : public QObject
{
    Q_OBJECT
private slots:
    void tokenLivesInTheSecretService()
    {
        FakeWebService fake;
        fake.use();
        fake.on(QStringLiteral("/api/verify-jwt"), 200, R"({"status":"success","user":)" + kUser + "}");

        // A token stored in plain text by an older build is still honoured...
        SessionStore::openPreferences()->setValue(QLatin1String(SessionStore::kJwtKey), QStringLiteral("plain-jwt"));
        std::optional<AuthInitResult> restored;
        currentSession().initializeAuth(this, [&restored](AuthInitResult r) { restored = r; });
        QTRY_VERIFY(restored);
        QVERIFY(restored->authenticated);
        QCOMPARE(currentSession().jwt, std::optional<QString>(QStringLiteral("plain-jwt")));

        // ...and moves into the Secret Service with the next save.
        bool saved = false;
        currentSession().saveSession(QStringLiteral("secret-jwt"), *currentSession().user, this,
                                     [&saved] { saved = true; });
        QTRY_VERIFY(saved);
        QCOMPARE(readSecret(), std::optional<QString>(QStringLiteral("secret-jwt")));
        const QByteArray file = [] {
            QFile f(SessionStore::openPreferences()->fileName());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!file.contains("jwt"));
        QVERIFY(file.contains("user_data"));

        // A new run finds it there.
        currentSession().resetForTesting();
        restored.reset();
        currentSession().initializeAuth(this, [&restored](AuthInitResult r) { restored = r; });
        QTRY_VERIFY(restored);
        QVERIFY(restored->authenticated);
        QCOMPARE(currentSession().jwt, std::optional<QString>(QStringLiteral("secret-jwt")));
        const QByteArray sent = R"({"token":"secret-jwt"})";
        QCOMPARE(fake.calls().last().body, sent);

        bool cleared = false;
        currentSession().clearSession(this, [&cleared] { cleared = true; });
        QTRY_VERIFY(cleared);
        QCOMPARE(readSecret(), std::nullopt);
        QVERIFY(!SessionStore::openPreferences()->contains(QLatin1String(SessionStore::kUserKey)));
    }
};

QTEST_GUILESS_MAIN(TestSessionKeyring)
#include "tst_sessionkeyring.moc"
