#include "FakeWebService.h"
#include "account/SessionStore.h"
#include "account/TriedGuidanceReport.h"
#include "account/VersionCheck.h"
#include "common/AppConfig.h"
#include "common/WebServiceClient.h"
#include "shell/UserPreferences.h"

#include <QtTest>

// The two small web calls around the first run: the version check and the tried-guidance report.
class TestVersionCheck : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        AppConfig::reload();
        WebServiceClient::setTimeLimitForTesting(300);
        UpdateCheckResult::current().reset();
        currentSession().resetForTesting();
    }

    void sendsPlatformVersionAndLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("english is eng") << int(LocaleCode::en) << QByteArray("eng");
        QTest::newRow("arabic") << int(LocaleCode::ar) << QByteArray("ar");
    }
    void sendsPlatformVersionAndLanguage()
    {
        QFETCH(int, language);
        QFETCH(QByteArray, code);
        FakeWebService fake;
        fake.use();
        fake.on(QStringLiteral("/api/check-version"), 200, R"({"status":"success","need_update":false})");
        AppConfig::setOverride(QStringLiteral("appVersion"), QStringLiteral("1.2"));
        UserPreferences::language = LocaleCode(language);
        std::optional<bool> result;
        checkVersion(this, [&result](bool b) { result = b; });
        QTRY_VERIFY(result);
        QCOMPARE(*result, false);
        const QByteArray sent = "{\"platform\":\"linux\",\"current_version\":\"1.2\",\"language\":\"" + code + "\"}";
        QCOMPARE(fake.calls().first().body, sent);
        QCOMPARE(fake.calls().first().contentType, QByteArray("application/json"));
        UserPreferences::language = LocaleCode::en;
    }

    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("needsUpdate");
        QTest::addColumn<bool>("resultKept"); // UpdateCheckResult filled by this reply

        QTest::newRow("update needed")
            << 200
            << QByteArray(
                   R"({"status":"success","need_update":true,"latest_version":"3.0","download_url":"https:\/\/d","message":"Please"})")
            << 0 << true << true;
        QTest::newRow("need_update missing") << 200 << QByteArray(R"({"status":"success"})") << 0 << false << true;
        QTest::newRow("need_update null")
            << 200 << QByteArray(R"({"status":"success","need_update":null})") << 0 << false << true;
        QTest::newRow("need_update text")
            << 200 << QByteArray(R"({"status":"success","need_update":"true"})") << 0 << false << false;
        QTest::newRow("version not text")
            << 200 << QByteArray(R"({"status":"success","need_update":true,"latest_version":3})") << 0 << false
            << false;
        QTest::newRow("status error") << 200 << QByteArray(R"({"status":"error","need_update":true})") << 0 << false
                                      << false;
        QTest::newRow("500") << 500 << QByteArray(R"({"status":"success","need_update":true})") << 0 << false << false;
        QTest::newRow("too slow") << 200 << QByteArray(R"({"status":"success","need_update":true})") << 3000 << false
                                  << false;
    }
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(bool, needsUpdate);
        QFETCH(bool, resultKept);
        FakeWebService fake;
        fake.use();
        fake.on(QStringLiteral("/api/check-version"), status, body, delayMs);
        std::optional<bool> result;
        checkVersion(this, [&result](bool b) { result = b; });
        QTRY_VERIFY_WITH_TIMEOUT(result, 5000);
        QCOMPARE(*result, needsUpdate);
        QCOMPARE(UpdateCheckResult::current().has_value(), resultKept);
        if (needsUpdate) {
            QCOMPARE(UpdateCheckResult::current()->latestVersion, std::optional<QString>(QStringLiteral("3.0")));
            QCOMPARE(UpdateCheckResult::current()->updateMessage, std::optional<QString>(QStringLiteral("Please")));
        }
    }

    void triedGuidanceReport_data()
    {
        QTest::addColumn<bool>("hasToken");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<bool>("ok");
        QTest::newRow("accepted") << true << 200 << QByteArray(R"({"status":"success"})") << 0 << true;
        QTest::newRow("no token: no request") << false << 200 << QByteArray(R"({"status":"success"})") << 0 << false;
        QTest::newRow("200 error") << true << 200 << QByteArray(R"({"status":"error"})") << 0 << false;
        QTest::newRow("500") << true << 500 << QByteArray(R"({"status":"success"})") << 0 << false;
        QTest::newRow("too slow") << true << 200 << QByteArray(R"({"status":"success"})") << 3000 << false;
    }
    void triedGuidanceReport()
    {
        QFETCH(bool, hasToken);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(bool, ok);
        FakeWebService fake;
        fake.use();
        fake.on(QStringLiteral("/api/update-tried-guidance"), status, body, delayMs);
        if (hasToken)
            currentSession().jwt = QStringLiteral("svc-jwt");
        currentSession().user =
            userProfileFromJson(JsonFile::parse(R"({"id":1,"username":"a","email":"e","created_at":"c"})"));
        std::optional<bool> result;
        reportTriedGuidance(this, [&result](bool b) { result = b; });
        QTRY_VERIFY_WITH_TIMEOUT(result, 5000);
        QCOMPARE(*result, ok);
        QCOMPARE(currentSession().user->triedGuidance.newUserSetup, ok);
        QCOMPARE(fake.calls().size(), hasToken ? 1 : 0);
        const QByteArray sent = R"({"token":"svc-jwt","tried_guidance":{"newUserSetup":true}})";
        if (hasToken)
            QCOMPARE(fake.calls().first().body, sent);
    }
};

QTEST_GUILESS_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
