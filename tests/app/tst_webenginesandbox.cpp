#include "app/WebEngineSandbox.h"

#include <QRegularExpression>
#include <QtTest>

// Who keeps the web engine's page sandbox. That root's program really shows pages is proven by
// the whole-road test, which starts the engine as the program does.
class TestWebEngineSandbox : public QObject
{
    Q_OBJECT
private slots:
    void init() { qunsetenv("QTWEBENGINE_DISABLE_SANDBOX"); }

    void offForRootOnly_data()
    {
        QTest::addColumn<int>("uid");
        QTest::addColumn<QByteArray>("before"); // "-": not set
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("warned");
        QTest::newRow("root") << 0 << QByteArray("-") << QByteArray("1") << true;
        QTest::newRow("user keeps it") << 1000 << QByteArray("-") << QByteArray("-") << false;
        QTest::newRow("root, already chosen") << 0 << QByteArray("") << QByteArray("") << false;
    }
    void offForRootOnly()
    {
        QFETCH(int, uid);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(bool, warned);
        if (before != "-")
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", before);
        if (warned)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Running as root: .*sandbox is off")));
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
        WebEngineSandbox::prepare(uid_t(uid));
        const QByteArray now =
            qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ? qgetenv("QTWEBENGINE_DISABLE_SANDBOX") : "-";
        QCOMPARE(now, after);
    }
};

QTEST_GUILESS_MAIN(TestWebEngineSandbox)
#include "tst_webenginesandbox.moc"
