#include "TestSupport.h"
#include "shell/HomeLoaders.h"
#include "shell/LayoutRepository.h"

#include <QtTest>

Q_DECLARE_METATYPE(LayoutRepository)

namespace {
const QByteArray kDefaults =
    R"({"showLeft":false,"showHistory":false,"onTheRight":true,"leftHeightRatio":0.3,"leftWidthRatio":0.2,"rightWidthRatio":0.2})";

QString layoutFile()
{
    return TestSupport::dataPath(QStringLiteral("layout_config.json"));
}

LayoutRepository with(std::function<void(LayoutRepository &)> change)
{
    LayoutRepository r;
    change(r);
    return r;
}
} // namespace

class TestLayoutRepository : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        TestSupport::clearDataFolder();
        LayoutRepository::current() = {};
    }

    void reading_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<LayoutRepository>("expected");
        QTest::addColumn<bool>("defaultsWritten"); // otherwise the file is left as it was

        QTest::newRow("missing") << QByteArray() << LayoutRepository() << true;
        QTest::newRow("empty") << QByteArray("") << LayoutRepository() << true;
        QTest::newRow("white space is not empty") << QByteArray(" \n\t") << LayoutRepository() << false;
        QTest::newRow("bad JSON") << QByteArray("{\"showLeft\":") << LayoutRepository() << false;
        QTest::newRow("not an object") << QByteArray("[true]") << LayoutRepository() << false;
        QTest::newRow("flag as text") << QByteArray(R"({"showLeft":"true","showHistory":true})") << LayoutRepository()
                                      << false;
        QTest::newRow("ratio as text") << QByteArray(R"({"leftWidthRatio":"0.5"})") << LayoutRepository() << false;
        QTest::newRow("integer ratio") << QByteArray(R"({"showLeft":true,"leftWidthRatio":1})")
                                       << with([](LayoutRepository &r) {
                                              r.showLeft = true;
                                              r.leftWidthRatio = 1.0;
                                          })
                                       << false;
        QTest::newRow("null and missing keys take defaults")
            << QByteArray(R"({"showHistory":null,"onTheRight":false,"leftHeightRatio":0.5})")
            << with([](LayoutRepository &r) {
                   r.onTheRight = false;
                   r.leftHeightRatio = 0.5;
               })
            << false;
        QTest::newRow("ratios used as they are")
            << QByteArray(R"({"showLeft":true,"showHistory":true,"onTheRight":true,"leftHeightRatio":-2,)"
                          R"("leftWidthRatio":0.35,"rightWidthRatio":7.5})")
            << with([](LayoutRepository &r) {
                   r.showLeft = r.showHistory = true;
                   r.leftHeightRatio = -2;
                   r.leftWidthRatio = 0.35;
                   r.rightWidthRatio = 7.5;
               })
            << false;
    }
    void reading()
    {
        QFETCH(QByteArray, content);
        QFETCH(LayoutRepository, expected);
        QFETCH(bool, defaultsWritten);
        if (!content.isNull())
            QVERIFY(TestSupport::writeFile(layoutFile(), content));

        // Through the home's loader, as the home page starts it.
        QFuture<void> loads = HomeLoaders().loadAllSettings();
        loads.waitForFinished();
        QVERIFY(LayoutRepository::current() == expected);
        QCOMPARE(TestSupport::readFile(layoutFile()), defaultsWritten ? kDefaults : content);
        QCOMPARE(QDir(TestSupport::dataFolder()).entryList(QDir::Files).size(), 1);
    }

    void updateRewritesTheWholeFile()
    {
        LayoutRepository::loadLayout();
        LayoutRepository::updateLayout({.showLeft = true, .leftWidthRatio = 1.0});
        const QByteArray expected =
            R"({"showLeft":true,"showHistory":false,"onTheRight":true,"leftHeightRatio":0.3,"leftWidthRatio":1.0,"rightWidthRatio":0.2})";
        QCOMPARE(TestSupport::readFile(layoutFile()), expected);
        LayoutRepository::updateLayout({.onTheRight = false});
        QVERIFY(
            TestSupport::readFile(layoutFile()).contains(R"("showLeft":true,"showHistory":false,"onTheRight":false)"));
    }

    void unreadableFileIsKeptWhenFirstReplaced()
    {
        const QByteArray broken = R"({"showLeft":"yes"})";
        QVERIFY(TestSupport::writeFile(layoutFile(), broken));
        LayoutRepository::loadLayout();
        QVERIFY(LayoutRepository::current() == LayoutRepository());
        LayoutRepository::updateLayout({.showHistory = true});
        QVERIFY(TestSupport::readFile(layoutFile()).startsWith(R"({"showLeft":false,"showHistory":true)"));
        const QStringList kept =
            QDir(TestSupport::dataFolder()).entryList({QStringLiteral("layout_config.json.unreadable-*")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(TestSupport::readFile(TestSupport::dataPath(kept.first())), broken);
        // Later saves replace the file without further copies.
        LayoutRepository::updateLayout({.showLeft = true});
        QCOMPARE(QDir(TestSupport::dataFolder()).entryList({QStringLiteral("*.unreadable-*")}).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLayoutRepository)
#include "tst_layoutrepository.moc"
