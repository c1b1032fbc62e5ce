#include "common/LocalTime.h"

#include <QtTest>

class TestLocalTime : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        QTest::newRow("micro") << "2025-03-04T05:06:07.123456" << "2025-03-04T05:06:07.123456";
        QTest::newRow("milli") << "2025-03-04T05:06:07.123" << "2025-03-04T05:06:07.123";
        QTest::newRow("no fraction") << "2025-03-04T05:06:07" << "2025-03-04T05:06:07.000";
        QTest::newRow("space") << "2025-03-04 05:06:07.5" << "2025-03-04T05:06:07.500";
        QTest::newRow("long fraction cut") << "2025-03-04T05:06:07.1234567" << "2025-03-04T05:06:07.123456";
    }
    void roundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        LocalTime t;
        QVERIFY(LocalTime::parseIso(text, &t));
        QCOMPARE(t.toIsoString(), written);
    }

    void rejects()
    {
        LocalTime t;
        QVERIFY(!LocalTime::parseIso(QStringLiteral("yesterday"), &t));
        QVERIFY(!LocalTime::parseIso(QStringLiteral("2025-13-04T05:06:07"), &t));
    }

    void injectedClockHasMicroseconds()
    {
        LocalTime::setClockForTesting([] { return qint64(1700000000123456); });
        QCOMPARE(LocalTime::now().microsecondPart(), 123456);
        LocalTime::setClockForTesting(nullptr);
        QVERIFY(LocalTime::now().usecsSinceEpoch() > 1700000000000000);
    }
};

QTEST_GUILESS_MAIN(TestLocalTime)
#include "tst_localtime.moc"
