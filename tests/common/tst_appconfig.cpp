#include "common/AppConfig.h"
#include "common/DebugLog.h"
#include "TestSupport.h"

#include <QtTest>

class TestAppConfig : public QObject
{
    Q_OBJECT
private slots:
    void layersDefaultsFileEnvironment()
    {
        QCOMPARE(AppConfig::environmentName(QStringLiteral("webServiceBaseUrl")),
                 QStringLiteral("TAVRELUNE_WEB_SERVICE_BASE_URL"));
        AppConfig::reload();
        QCOMPARE(AppConfig::value(QStringLiteral("instructionLabel")), QStringLiteral("tavrelune.app"));
        // A secret has no built-in value.
        QVERIFY(AppConfig::value(QStringLiteral("payloadKeyText")).isEmpty());

        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tavrelune/config.json");
        const QByteArray content = "{\"instructionLabel\":\"from-file\",\"webSiteUrl\":\"https://f\"}";
        QVERIFY(TestSupport::writeFile(config, content));
        qputenv("TAVRELUNE_WEB_SITE_URL", "https://env");
        AppConfig::reload();
        QCOMPARE(AppConfig::value(QStringLiteral("instructionLabel")), QStringLiteral("from-file"));
        QCOMPARE(AppConfig::value(QStringLiteral("webSiteUrl")), QStringLiteral("https://env"));
        qunsetenv("TAVRELUNE_WEB_SITE_URL");
    }

    void logMasksTokens()
    {
        QCOMPARE(DebugLog::redact(QStringLiteral("Authorization: Bearer abc.def")),
                 QStringLiteral("Authorization: Bearer <token>"));
        QCOMPARE(DebugLog::redact(QStringLiteral("jwt eyJhbGciOi.eyJzdWIiOi.sig done")), QStringLiteral("jwt <token> done"));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
