#include "TestSupport.h"
#include "shell/WindowPinSettings.h"

#include <QtTest>

namespace {
QString pinFile()
{
    return TestSupport::dataPath(QStringLiteral("window_pin_settings.json"));
}
} // namespace

class TestWindowPinSettings : public QObject
{
    Q_OBJECT
private slots:
    void init() { TestSupport::clearDataFolder(); }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<bool>("isPinned");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("pinned") << QByteArray(R"({"isPinned":true})") << true;
        QTest::newRow("not pinned") << QByteArray(R"({"isPinned":false})") << false;
        QTest::newRow("null") << QByteArray(R"({"isPinned":null})") << false;
        QTest::newRow("no key") << QByteArray("{}") << false;
        QTest::newRow("not a boolean") << QByteArray(R"({"isPinned":"true"})") << false;
        QTest::newRow("not an object") << QByteArray("[true]") << false;
        QTest::newRow("not JSON") << QByteArray("{isPinned:true") << false;
        QTest::newRow("empty") << QByteArray("") << false;
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, isPinned);
        if (!content.isNull())
            QVERIFY(TestSupport::writeFile(pinFile(), content));
        QCOMPARE(WindowPinSettings::read().isPinned, isPinned);
        // Reading never writes: a missing file stays missing, a broken one unchanged.
        QCOMPARE(QFileInfo::exists(pinFile()), !content.isNull());
        if (!content.isNull())
            QCOMPARE(TestSupport::readFile(pinFile()), content);
    }

    void savingReplacesTheFile()
    {
        QVERIFY(TestSupport::writeFile(pinFile(), "{isPinned:true"));
        QVERIFY(WindowPinSettings::save({true}));
        const QByteArray pinned = R"({"isPinned":true})";
        QCOMPARE(TestSupport::readFile(pinFile()), pinned);
        QVERIFY(WindowPinSettings::save({false}));
        const QByteArray unpinned = R"({"isPinned":false})";
        QCOMPARE(TestSupport::readFile(pinFile()), unpinned);
    }
};

QTEST_GUILESS_MAIN(TestWindowPinSettings)
#include "tst_windowpinsettings.moc"
