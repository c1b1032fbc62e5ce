#include "FakeWebService.h"
#include "account/SessionStore.h"
#include "account/SignInExchange.h"
#include "common/AppConfig.h"
#include "common/WebServiceClient.h"

#include <QtTest>

class TestSignInExchange : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        AppConfig::reload();
        WebServiceClient::setTimeLimitForTesting(300);
        currentSession().resetForTesting();
    }

    void exchange_data()
    {
        QTest::addColumn<int>("status"); // 0: nothing listens
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("error"); // "": signed in; "*": any failure text

        const QByteArray user = R"({"id":5,"username":"Ann","email":"ann@x.org","created_at":"c"})";
        QTest::newRow("200 success") << 200 << QByteArray(R"({"status":"success","jwt":"svc-jwt","user":)" + user + "}")
                                     << 0 << "";
        QTest::newRow("200 error with message")
            << 200 << QByteArray(R"({"status":"error","message":"Account disabled"})") << 0 << "Account disabled";
        QTest::newRow("200 error without message")
            << 200 << QByteArray(R"({"status":"error"})") << 0 << "Authentication failed";
        QTest::newRow("200 success without jwt")
            << 200 << QByteArray(R"({"status":"success","user":)" + user + "}") << 0 << "*";
        QTest::newRow("200 success, bad user")
            << 200 << QByteArray(R"({"status":"success","jwt":"j","user":{"id":5}})") << 0 << "*";
        QTest::newRow("200 not json") << 200 << QByteArray("<html>") << 0 << "*";
        QTest::newRow("401") << 401 << QByteArray("{}") << 0 << "Failed to verify token: 401";
        QTest::newRow("403") << 403 << QByteArray("{}") << 0 << "Failed to verify token: 403";
        QTest::newRow("500") << 500 << QByteArray(R"({"status":"success"})") << 0 << "Failed to verify token: 500";
        QTest::newRow("unreachable") << 0 << QByteArray() << 0 << "*";
        QTest::newRow("too slow") << 200 << QByteArray(R"({"status":"success","jwt":"j","user":)" + user + "}") << 3000
                                  << "Request timed out";
    }
    void exchange()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(QString, error);
        FakeWebService fake;
        if (status == 0)
            AppConfig::setOverride(QStringLiteral("webServiceBaseUrl"), FakeWebService::unreachableUrl());
        else
            fake.use();
        fake.on(QStringLiteral("/auth/google"), status, body, delayMs);

        bool finished = false;
        std::optional<UserProfile> user;
        QString got;
        SignInExchange::exchangeIdToken(QStringLiteral("google-id-token"), this,
                                        [&](std::optional<UserProfile> u, QString e) {
                                            finished = true;
                                            user = u;
                                            got = e;
                                        });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 5000);
        const QByteArray sent = R"({"token":"google-id-token"})";
        if (status != 0)
            QCOMPARE(fake.calls().first().body, sent);
        if (error.isEmpty()) {
            QVERIFY2(user, qPrintable(got));
            QCOMPARE(user->email, QStringLiteral("ann@x.org"));
            QCOMPARE(currentSession().jwt, std::optional<QString>(QStringLiteral("svc-jwt")));
            QCOMPARE(signInStatus(), kSignedIn);
            return;
        }
        // A refused sign-in never counts as signed in, whatever the HTTP status was.
        QVERIFY(!user);
        QCOMPARE(signInStatus(), 0);
        QVERIFY(!currentSession().jwt);
        QVERIFY(!got.isEmpty());
        if (error != QLatin1String("*"))
            QCOMPARE(got, error);
    }
};

QTEST_GUILESS_MAIN(TestSignInExchange)
#include "tst_signinexchange.moc"
