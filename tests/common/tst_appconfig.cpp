/*
 * Checks how AppConfig layers its settings: built-in defaults, then a JSON settings file under
 * XDG_CONFIG_HOME, then environment variables, all read again on each AppConfig::reload(). Every
 * kind of bad file or bad value must log one warning that names the file and the fault. The tests
 * share that one file path and the process environment, so each must reload after changing them.
 * The last test checks that DebugLog::redact masks tokens.
 */
#include "TestSupport.h"
#include "common/AppConfig.h"
#include "common/DebugLog.h"

#include <QFile>
#include <QtTest>

class TestAppConfig : public QObject
{
    Q_OBJECT
private slots:
    void layersDefaultsFileEnvironment()
    {
        // The expected name shows the derivation: webServiceBaseUrl split at its capitals gives
        // WEB_SERVICE_BASE_URL, prefixed with TAVRELUNE_.
        QCOMPARE(AppConfig::environmentName(QStringLiteral("webServiceBaseUrl")),
                 QStringLiteral("TAVRELUNE_WEB_SERVICE_BASE_URL"));
        // Nothing is read until reload, and no file exists yet, so this reload yields the
        // defaults.
        AppConfig::reload();
        QCOMPARE(AppConfig::value(QStringLiteral("instructionLabel")), QStringLiteral("tavrelune.app"));
        // A secret has no built-in value.
        QVERIFY(AppConfig::value(QStringLiteral("payloadKeyText")).isEmpty());

        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tavrelune/config.json");
        const QByteArray content = "{\"instructionLabel\":\"from-file\",\"webSiteUrl\":\"https://f\"}";
        QVERIFY(TestSupport::writeFile(config, content));
        qputenv("TAVRELUNE_WEB_SITE_URL", "https://env");
        AppConfig::reload();
        // The file overrides the default, and for webSiteUrl the environment overrides the file.
        QCOMPARE(AppConfig::value(QStringLiteral("instructionLabel")), QStringLiteral("from-file"));
        QCOMPARE(AppConfig::value(QStringLiteral("webSiteUrl")), QStringLiteral("https://env"));
        // The file stays behind, but the variable must go so later tests see no environment
        // override.
        qunsetenv("TAVRELUNE_WEB_SITE_URL");
    }

    void wrongFileOrValueSaysWhatIsWrong_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("label"); // instructionLabel after reading: what was taken
        // The system's reason in parentheses varies, so only its presence is matched.
        const QString invalid = QStringLiteral("skipped, it is not valid JSON or cannot be read \\(.+\\)");
        QTest::newRow("truncated") << QByteArray("{\"instructionLabel\":\"from-file\",\"webSiteUrl\":\"https://")
                                   << invalid << "tavrelune.app";
        QTest::newRow("invalid UTF-8") << QByteArray("{\"instructionLabel\":\"\xff\xfe\"}") << invalid
                                       << "tavrelune.app";
        QTest::newRow("nested too deep") << "{\"x\":" + TestSupport::nestedArrays(100000) + "}" << invalid
                                         << "tavrelune.app";
        QTest::newRow("empty") << QByteArray("  \n") << "skipped, it is empty"
                               << "tavrelune.app";
        QTest::newRow("array") << QByteArray("[\"instructionLabel\"]")
                               << "skipped, it must be one JSON object of setting names and texts"
                               << "tavrelune.app";
        // A bad value drops only its own setting: the valid instructionLabel beside it is still
        // taken, while whole-file faults leave every default.
        QTest::newRow("number value") << QByteArray("{\"webServiceBaseUrl\":5,\"instructionLabel\":\"from-file\"}")
                                      << "the value of \"webServiceBaseUrl\" must be a text; it is ignored"
                                      << "from-file";
        QTest::newRow("object value") << QByteArray("{\"instructionLabel\":{\"a\":\"b\"}}")
                                      << "the value of \"instructionLabel\" must be a text; it is ignored"
                                      << "tavrelune.app";
        // Names match case-sensitively, so URL is not Url.
        QTest::newRow("misspelt name")
            << QByteArray("{\"webServiceBaseURL\":\"https://x\",\"instructionLabel\":\"from-file\"}")
            << "\"webServiceBaseURL\" is not a setting; it is ignored"
            << "from-file";
    }
    void wrongFileOrValueSaysWhatIsWrong()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        QFETCH(QString, label);
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/tavrelune/config.json");
        QVERIFY(TestSupport::writeFile(config, content));
        // The file is named, and so is its fault.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^Settings file ") + QRegularExpression::escape(config) +
                                                QStringLiteral(": ") + fault + QLatin1Char('$')));
        AppConfig::reload();
        QCOMPARE(AppConfig::value(QStringLiteral("instructionLabel")), label);
        // No row gives webServiceBaseUrl a valid text, and it has no default.
        QVERIFY(AppConfig::value(QStringLiteral("webServiceBaseUrl")).isEmpty());
        // Removing the file and reloading lets the next row and the next test start from the
        // defaults.
        QFile::remove(config);
        AppConfig::reload();
    }

    void logMasksTokens()
    {
        QCOMPARE(DebugLog::redact(QStringLiteral("Authorization: Bearer abc.def")),
                 QStringLiteral("Authorization: Bearer <token>"));
        QCOMPARE(DebugLog::redact(QStringLiteral("jwt eyJhbGciOi.eyJzdWIiOi.sig done")),
                 QStringLiteral("jwt <token> done"));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
