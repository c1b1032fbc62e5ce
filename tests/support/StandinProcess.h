#pragma once

#include "common/AppConfig.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QtTest>

// The stand-in service as its own process, on a free port, with the program's settings pointed
// at it through the variables it prints. `moreArguments` go to the service (e.g. "--new-user").
inline void startStandinProcess(QProcess &standin, const QStringList &moreArguments = {})
{
    standin.setProgram(qEnvironmentVariable("TAVRELUNE_TEST_BUILD_DIR") +
                       QStringLiteral("/tools/standin-service/tavrelune-standin"));
    standin.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--print-env")}
                         + moreArguments);
    standin.start();
    QVERIFY2(standin.waitForStarted(), qPrintable(standin.errorString()));
    QByteArray env;
    QTRY_VERIFY_WITH_TIMEOUT((env += standin.readAllStandardOutput()).contains("TAVRELUNE_PAYLOAD_KEY_TEXT="), 10000);
    for (const QByteArray &line : env.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            qputenv(line.left(eq).constData(), line.mid(eq + 1));
    }
    AppConfig::reload();
    QVERIFY(AppConfig::value(QStringLiteral("webServiceBaseUrl")).startsWith(QLatin1String("http://127.0.0.1:")));
}
