#include "StandinProcess.h"
#include "StandinTokens.h"
#include "common/AppConfig.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
// Runs the run script's stand-in start in a shell, as run.sh does, and gives the address it got.
QString startedAddress(const QString &stateHome)
{
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
    env.insert(QStringLiteral("TAVRELUNE_STANDIN_PROGRAM"),
               qEnvironmentVariable("TAVRELUNE_TEST_BUILD_DIR") +
                   QStringLiteral("/tools/standin-service/tavrelune-standin"));
    shell.setProcessEnvironment(env);
    shell.setWorkingDirectory(qEnvironmentVariable("TAVRELUNE_SOURCE_DIR"));
    shell.start(
        QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("set -euo pipefail; . scripts/standin.sh; start_standin; "
                                              "echo \"$TAVRELUNE_WEB_SERVICE_BASE_URL\"; kill \"$standin_pid\"; "
                                              "wait \"$standin_pid\" || true")});
    if (!shell.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

const QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

quint16 portOf(const QString &address)
{
    return quint16(QUrl(address).port());
}
} // namespace

class TestStandinService : public QObject
{
    Q_OBJECT
private slots:
    // The program gives up on a delayed reply and closes its connection; the stand-in goes on
    // answering the next requests.
    void survivesAClientThatGivesUp()
    {
        QProcess standin;
        startStandinProcess(standin, {QStringLiteral("--delay-ms"), QStringLiteral("300")});
        const QUrl base(AppConfig::value(QStringLiteral("webServiceBaseUrl")));
        QNetworkAccessManager network;
        for (int round = 0; round < 3; ++round) {
            QTcpSocket impatient;
            impatient.connectToHost(QHostAddress::LocalHost, quint16(base.port()));
            QVERIFY(impatient.waitForConnected(5000));
            impatient.write("POST /api/verify-jwt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Content-Length: 2\r\n\r\n{}");
            QVERIFY(impatient.waitForBytesWritten(5000));
            impatient.abort();

            // Delayed as long, so it is answered after the reply nobody waits for any more.
            QNetworkRequest request(QUrl(base.toString() + QStringLiteral("/api/verify-jwt")));
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            QNetworkReply *reply = network.post(request, QByteArrayLiteral("{}"));
            QTRY_VERIFY_WITH_TIMEOUT(reply->isFinished(), 10000);
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
            delete reply;
            QCOMPARE(standin.state(), QProcess::Running);
        }
        standin.kill();
        standin.waitForFinished();
    }

    // Pinned tabs keep the stand-in's address: the run script starts it on the same port each time
    // that port is free, and on another, remembered, only when it is taken.
    void runScriptKeepsItsPort()
    {
        QTemporaryDir state;
        const QString first = startedAddress(state.path());
        QVERIFY2(first.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(first));
        // Its signing secret is kept beside the port, for the user's eyes only, and used again.
        const QString secretPath = state.filePath(QStringLiteral("tavrelune/standin-secret"));
        const QByteArray secret = fileBytes(secretPath);
        QVERIFY(!secret.isEmpty());
        QCOMPARE(QFileInfo(secretPath).permissions() & ~ownerOnly, QFileDevice::Permissions());
        QCOMPARE(startedAddress(state.path()), first);
        QCOMPARE(fileBytes(secretPath), secret);

        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, portOf(first)));
        const QString second = startedAddress(state.path());
        QVERIFY2(second.startsWith(QLatin1String("http://127.0.0.1:")), qPrintable(second));
        QVERIFY(portOf(second) != portOf(first));
        squatter.close();
        // The port it had to take is the one it keeps from now on.
        QCOMPARE(startedAddress(state.path()), second);
    }

    // A token stays valid across runs that keep their secret in the same file, as long as that file
    // is the user's own and private; anything else there is replaced by a new private secret.
    void tokensOutliveTheRun_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<bool>("stillValid");
        QTest::newRow("kept") << "" << true;
        QTest::newRow("readable by others") << "chmod" << false;
        QTest::newRow("a link to another file") << "link" << false;
        QTest::newRow("cut") << "cut" << false;
    }
    void tokensOutliveTheRun()
    {
        QFETCH(QString, tamper);
        QFETCH(bool, stillValid);
        QTemporaryDir state;
        const QString path = state.filePath(QStringLiteral("tavrelune/standin-secret"));
        QString error;
        StandinTokens first;
        QVERIFY2(first.keepSecretIn(path, &error), qPrintable(error));
        const QString token = first.sign({{"kind", "session"}}, 3600);
        if (tamper == QLatin1String("chmod")) {
            QVERIFY(QFile::setPermissions(path, ownerOnly | QFileDevice::ReadOther | QFileDevice::ReadGroup));
        } else if (tamper == QLatin1String("link")) {
            const QString elsewhere = state.filePath(QStringLiteral("elsewhere"));
            QVERIFY(QFile::rename(path, elsewhere));
            QVERIFY(QFile::link(elsewhere, path));
        } else if (tamper == QLatin1String("cut")) {
            QVERIFY(QFile::resize(path, 10));
        }
        StandinTokens next;
        QVERIFY2(next.keepSecretIn(path, &error), qPrintable(error));
        QCOMPARE(next.verify(token, "session").has_value(), stillValid);
        const QFileInfo kept(path);
        QVERIFY(kept.isFile() && !kept.isSymLink());
        QCOMPARE(kept.permissions() & ~ownerOnly, QFileDevice::Permissions());
    }
};

QTEST_GUILESS_MAIN(TestStandinService)
#include "tst_standinservice.moc"
