#include "common/DebugLog.h"
#include "common/LogCategories.h"

#include <QProcess>
#include <QtTest>

namespace {
const char *const kEmit = "--emit";

// The child process: the program's own log set-up, then a warning and two debug lines.
int emitLines()
{
    DebugLog::install();
    qCWarning(lcApply).noquote() << QStringLiteral("apply warning, sent Bearer abc.def and eyJhbGciOi.eyJzdWIiOi.sig");
    qCDebug(lcApply).noquote() << QStringLiteral("apply debug line");
    qCDebug(lcSend).noquote() << QStringLiteral("send debug line");
    return 0;
}
} // namespace

// What a run prints on stderr, by its environment.
class TestLogging : public QObject
{
    Q_OBJECT
private slots:
    void printedLines_data()
    {
        QTest::addColumn<QString>("debugLog"); // TAVRELUNE_DEBUG_LOG, "" for unset
        QTest::addColumn<QString>("rules");    // QT_LOGGING_RULES, "" for unset
        QTest::addColumn<bool>("applyDebug");
        QTest::addColumn<bool>("sendDebug");
        QTest::newRow("default") << QString() << QString() << false << false;
        QTest::newRow("shortcut on") << QStringLiteral("1") << QString() << true << true;
        QTest::newRow("shortcut off") << QStringLiteral("0") << QString() << false << false;
        QTest::newRow("one category by rule")
            << QString() << QStringLiteral("tavrelune.apply.debug=true") << true << false;
        QTest::newRow("a rule overrides the shortcut")
            << QStringLiteral("1") << QStringLiteral("tavrelune.send.debug=false") << true << false;
    }
    void printedLines()
    {
        QFETCH(QString, debugLog);
        QFETCH(QString, rules);
        QFETCH(bool, applyDebug);
        QFETCH(bool, sendDebug);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"TAVRELUNE_DEBUG_LOG", "QT_LOGGING_RULES", "QT_LOGGING_CONF", "QT_MESSAGE_PATTERN"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        if (!debugLog.isEmpty())
            env.insert(QStringLiteral("TAVRELUNE_DEBUG_LOG"), debugLog);
        if (!rules.isEmpty())
            env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);

        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kEmit)});
        QVERIFY(child.waitForFinished(30000));
        const QString printed = QString::fromUtf8(child.readAllStandardError());

        // Warnings print whatever the rules, with tokens masked.
        QVERIFY2(printed.contains(QStringLiteral("tavrelune.apply: apply warning, sent Bearer <token> and <token>")),
                 qPrintable(printed));
        QVERIFY(!printed.contains(QStringLiteral("abc.def")));
        QVERIFY(!printed.contains(QStringLiteral("eyJ")));
        QCOMPARE(printed.contains(QStringLiteral("tavrelune.apply: apply debug line")), applyDebug);
        QCOMPARE(printed.contains(QStringLiteral("tavrelune.send: send debug line")), sendDebug);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], kEmit) == 0)
        return emitLines();
    QCoreApplication app(argc, argv);
    TestLogging test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_logging.moc"
