// tavrelune-standin: the web service and Google sign-in provider on 127.0.0.1, for running the
// program on one machine and for end-to-end tests.
#include "StandinServer.h"

#include "common/AppConfig.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tavrelune-standin"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of Tavrelune's web service and sign-in provider."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption printEnv(
        QStringLiteral("print-env"),
        QStringLiteral("Print the program's settings as environment lines once listening."));
    const QCommandLineOption payloadKey(QStringLiteral("payload-key"),
                                        QStringLiteral("The 32-character payload key (made at start when not given)."),
                                        QStringLiteral("KEY"));
    const QCommandLineOption clientId(QStringLiteral("client-id"), QStringLiteral("OAuth client id to accept."),
                                      QStringLiteral("ID"));
    const QCommandLineOption clientSecret(QStringLiteral("client-secret"),
                                          QStringLiteral("OAuth client secret to require."), QStringLiteral("SECRET"));
    const QCommandLineOption needUpdate(QStringLiteral("need-update"),
                                        QStringLiteral("The version check requires an update."));
    const QCommandLineOption newUser(QStringLiteral("new-user"),
                                     QStringLiteral("The user has not seen the new-user guidance."));
    const QCommandLineOption rejectToken(QStringLiteral("reject-token"),
                                         QStringLiteral("The token check answers 401."));
    const QCommandLineOption denyConsent(QStringLiteral("deny-consent"),
                                         QStringLiteral("The provider answers access_denied."));
    const QCommandLineOption failStatus(
        QStringLiteral("fail-status"),
        QStringLiteral("Every web-service call answers this HTTP status with \"status\" \"error\"."),
        QStringLiteral("N"));
    const QCommandLineOption delay(QStringLiteral("delay-ms"), QStringLiteral("Every reply waits this long."),
                                   QStringLiteral("MS"));
    const QCommandLineOption secretFile(
        QStringLiteral("secret-file"),
        QStringLiteral("Keep the tokens' signing secret in FILE (made, readable by you only, when missing), so "
                       "tokens stay valid across runs until they expire."),
        QStringLiteral("FILE"));
    parser.addOptions({port, printEnv, payloadKey, clientId, clientSecret, needUpdate, newUser, rejectToken,
                       denyConsent, failStatus, delay, secretFile});
    parser.process(app);

    StandinOptions options;
    options.payloadKey = parser.value(payloadKey);
    if (parser.isSet(payloadKey) && options.payloadKey.toUtf8().size() != 32) {
        std::fprintf(stderr, "tavrelune-standin: --payload-key must be 32 bytes in UTF-8\n");
        return 2;
    }
    if (parser.isSet(clientId))
        options.clientId = parser.value(clientId);
    options.clientSecret = parser.value(clientSecret);
    options.needUpdate = parser.isSet(needUpdate);
    options.newUser = parser.isSet(newUser);
    options.rejectToken = parser.isSet(rejectToken);
    options.denyConsent = parser.isSet(denyConsent);
    options.failStatus = parser.value(failStatus).toInt();
    options.delayMs = parser.value(delay).toInt();

    bool portOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    if (!portOk || portNumber > 65535) {
        std::fprintf(stderr, "tavrelune-standin: --port must be a number from 0 to 65535\n");
        return 2;
    }

    StandinServer server(options);
    QString error;
    if (parser.isSet(secretFile) && !server.tokens.keepSecretIn(parser.value(secretFile), &error))
        std::fprintf(stderr, "tavrelune-standin: %s; tokens are valid for this run only\n",
                     error.toLocal8Bit().constData());
    if (!server.listen(quint16(portNumber), &error)) {
        std::fprintf(stderr, "tavrelune-standin: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    std::fprintf(stderr, "tavrelune-standin: listening on %s\n", server.baseUrl().toLocal8Bit().constData());
    if (parser.isSet(printEnv)) {
        // One write, so a reader that waits for a non-empty file sees every line.
        QByteArray lines;
        for (const auto &[name, value] : server.programSettings())
            lines += AppConfig::environmentName(name).toLatin1() + '=' + value.toUtf8() + '\n';
        std::fwrite(lines.constData(), 1, size_t(lines.size()), stdout);
        std::fflush(stdout);
    }
    return app.exec();
}
