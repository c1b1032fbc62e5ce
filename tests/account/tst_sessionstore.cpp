#include "FakeWebService.h"
#include "account/SessionStore.h"
#include "common/AppConfig.h"
#include "common/WebServiceClient.h"

#include <QSettings>
#include <QtTest>

namespace {
const QByteArray kUser =
    R"({"id":7,"username":"Ann","email":"ann@x.org","created_at":"2024-01-01","tried_guidance":{"newUserSetup":true}})";
const QByteArray kServiceUser = R"({"email":"new@x.org","id":8,"username":"Bob","created_at":"c","extra":1})";

void storePlain(const char *key, const QByteArray &value)
{
    auto prefs = SessionStore::openPreferences();
    prefs->setValue(QLatin1String(key), QString::fromUtf8(value));
    prefs->sync();
}

bool stored(const char *key)
{
    return SessionStore::openPreferences()->contains(QLatin1String(key));
}

QString storedText(const char *key)
{
    return SessionStore::openPreferences()->value(QLatin1String(key)).toString();
}
} // namespace

// No Secret Service runs here: tokens live in memory, and a token from before it was kept
// protected (plain, in the preferences store) stands in for a stored session.
class TestSessionStore : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        AppConfig::reload();
        WebServiceClient::setTimeLimitForTesting(300);
        SessionStore::openPreferences()->clear();
        currentSession().resetForTesting();
    }

    void initializeAuth_data()
    {
        QTest::addColumn<bool>("jwtStored");
        QTest::addColumn<QByteArray>("cached"); // user_data; empty: none
        QTest::addColumn<int>("status");        // 0: nothing listens
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("authenticated");
        QTest::addColumn<bool>("keysKept");
        QTest::addColumn<QString>("email"); // of the in-memory user afterwards

        const QByteArray ok = R"({"status":"success","user":)" + kServiceUser + "}";
        QTest::newRow("no token: no request") << false << kUser << 200 << ok << 0 << false << true << "";
        QTest::newRow("accepted") << true << kUser << 200 << ok << 0 << true << true << "new@x.org";
        QTest::newRow("200 error") << true << kUser << 200 << QByteArray(R"({"status":"error"})") << 0 << false << false
                                   << "";
        QTest::newRow("401") << true << kUser << 401 << QByteArray("{}") << 0 << false << false << "";
        QTest::newRow("403") << true << kUser << 403 << QByteArray("{}") << 0 << false << false << "";
        QTest::newRow("500 offline with cache")
            << true << kUser << 500 << QByteArray("{}") << 0 << true << true << "ann@x.org";
        QTest::newRow("500 no cache") << true << QByteArray() << 500 << QByteArray("{}") << 0 << false << false << "";
        QTest::newRow("unreachable with cache")
            << true << kUser << 0 << QByteArray() << 0 << true << true << "ann@x.org";
        QTest::newRow("unreadable cache, unreachable")
            << true << QByteArray("{not json") << 0 << QByteArray() << 0 << false << false << "";
        QTest::newRow("too slow with cache") << true << kUser << 200 << ok << 3000 << true << true << "ann@x.org";
        QTest::newRow("bad user in reply, cache")
            << true << kUser << 200 << QByteArray(R"({"status":"success","user":{"id":"8"}})") << 0 << true << true
            << "ann@x.org";
        QTest::newRow("body not json, cache")
            << true << kUser << 200 << QByteArray("ok") << 0 << true << true << "ann@x.org";
    }
    void initializeAuth()
    {
        QFETCH(bool, jwtStored);
        QFETCH(QByteArray, cached);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(bool, authenticated);
        QFETCH(bool, keysKept);
        QFETCH(QString, email);

        FakeWebService fake;
        if (status == 0)
            AppConfig::setOverride(QStringLiteral("webServiceBaseUrl"), FakeWebService::unreachableUrl());
        else
            fake.use();
        fake.on(QStringLiteral("/api/verify-jwt"), status, body, delayMs);
        if (jwtStored)
            storePlain(SessionStore::kJwtKey, "jwt-1");
        if (!cached.isEmpty())
            storePlain(SessionStore::kUserKey, cached);

        std::optional<AuthInitResult> result;
        currentSession().initializeAuth(this, [&result](AuthInitResult r) { result = r; });
        QTRY_VERIFY_WITH_TIMEOUT(result, 5000);
        QCOMPARE(result->authenticated, authenticated);
        QCOMPARE(signInStatus(), authenticated ? kSignedIn : 0);
        QCOMPARE(currentSession().user ? currentSession().user->email : QString(), email);
        QCOMPARE(stored(SessionStore::kUserKey), !cached.isEmpty() && keysKept);
        if (!jwtStored) {
            QVERIFY(fake.calls().isEmpty());
            return;
        }
        QCOMPARE(stored(SessionStore::kJwtKey), keysKept);
        QCOMPARE(currentSession().jwt.has_value(), keysKept);
        const QByteArray sent = R"({"token":"jwt-1"})";
        if (status != 0)
            QCOMPARE(fake.calls().first().body, sent);
        // The service's copy replaces the cache, in the fixed key order.
        const QString rewritten = QStringLiteral(
            R"({"id":8,"username":"Bob","email":"new@x.org","created_at":"c","tried_guidance":{"newUserSetup":false}})");
        if (email == QLatin1String("new@x.org"))
            QCOMPARE(storedText(SessionStore::kUserKey), rewritten);
    }

    void verifyWithoutTokenSendsNothing()
    {
        FakeWebService fake;
        fake.use();
        fake.on(QStringLiteral("/api/verify-jwt"), 200, "{}");
        std::optional<VerifyResult> result;
        currentSession().verifyJwt(this, [&result](VerifyResult r) { result = r; });
        QTRY_VERIFY(result);
        QCOMPARE(result->outcome, VerifyOutcome::rejected);
        QVERIFY(fake.calls().isEmpty());
        QCOMPARE(verifyOutcomeText(VerifyOutcome::networkError), QStringLiteral("_VerifyOutcome.networkError"));
    }

    void sessionWithoutSecretStorageStaysInMemory()
    {
        storePlain(SessionStore::kJwtKey, "old-plain-token");
        const UserProfile user = *userProfileFromJson(JsonFile::parse(kUser));
        bool saved = false;
        currentSession().saveSession(QStringLiteral("jwt-new"), user, this, [&saved] { saved = true; });
        QTRY_VERIFY(saved);
        QCOMPARE(currentSession().jwt, std::optional<QString>(QStringLiteral("jwt-new")));
        QCOMPARE(currentSession().user, std::optional<UserProfile>(user));
        // Never written as plain text, and the old plain token is gone.
        QVERIFY(!stored(SessionStore::kJwtKey));
        QVERIFY(!SessionStore::openPreferences()->allKeys().join(QLatin1Char(' ')).contains(QLatin1String("jwt-new")));

        bool cleared = false;
        setSignInStatus(kSignedIn);
        currentSession().clearSession(this, [&cleared] { cleared = true; });
        QTRY_VERIFY(cleared);
        QVERIFY(!currentSession().jwt && !currentSession().user);
        QCOMPARE(signInStatus(), 0);
    }

    void triedGuidanceNeedsAUser()
    {
        currentSession().updateTriedGuidance(TriedGuidance{true});
        QVERIFY(!stored(SessionStore::kUserKey));

        currentSession().user = userProfileFromJson(JsonFile::parse(kServiceUser));
        currentSession().updateTriedGuidance(TriedGuidance{true});
        QVERIFY(currentSession().user->triedGuidance.newUserSetup);
        const QLatin1String done(R"("tried_guidance":{"newUserSetup":true}})");
        QVERIFY(storedText(SessionStore::kUserKey).endsWith(done));
    }

    void clearingWorksWhenThePreferencesCannotBeWritten()
    {
        currentSession().user = userProfileFromJson(JsonFile::parse(kUser));
        currentSession().jwt = QStringLiteral("t");
        setSignInStatus(kSignedIn);
        const QString file = SessionStore::openPreferences()->fileName();
        QFile::remove(file);
        QVERIFY(QDir().mkpath(file)); // a folder where the file should be
        bool cleared = false;
        currentSession().clearSession(this, [&cleared] { cleared = true; });
        QTRY_VERIFY(cleared);
        QVERIFY(!currentSession().jwt && !currentSession().user);
        QCOMPARE(signInStatus(), 0);
        QDir(file).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestSessionStore)
#include "tst_sessionstore.moc"
