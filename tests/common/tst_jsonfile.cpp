#include "common/DataFolder.h"
#include "common/JsonFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestJsonFile : public QObject
{
    Q_OBJECT
private slots:
    void readStatus_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("status");
        QTest::newRow("missing") << QByteArray() << false << int(JsonFile::Status::Missing);
        QTest::newRow("empty") << QByteArray() << true << int(JsonFile::Status::Blank);
        QTest::newRow("blank") << QByteArray(" \n\t ") << true << int(JsonFile::Status::Blank);
        QTest::newRow("object") << QByteArray("{\"a\":1}") << true << int(JsonFile::Status::Parsed);
        QTest::newRow("number") << QByteArray("42") << true << int(JsonFile::Status::Parsed);
        QTest::newRow("broken") << QByteArray("{\"a\":") << true << int(JsonFile::Status::Unreadable);
        QTest::newRow("bad utf8") << QByteArray("[\"\xff\"]") << true << int(JsonFile::Status::Unreadable);
    }
    void readStatus()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.json"));
        if (exists)
            QVERIFY(TestSupport::writeFile(path, content));
        QCOMPARE(int(JsonFile::read(path).status), status);
    }

    void writeKeepsKeyOrderDoublesAndIsCompact()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.json"));
        OrderedJson j = OrderedJson::object();
        j["z"] = 1.0;
        j["a"] = "é";
        j["m"] = int64_t(9007199254740993LL);
        QVERIFY(JsonFile::write(path, j));
        QCOMPARE(TestSupport::readFile(path), QByteArray("{\"z\":1.0,\"a\":\"\xc3\xa9\",\"m\":9007199254740993}"));
    }

    void writeRefusesInvalidUtf8AndLeavesFileAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.json"));
        QVERIFY(TestSupport::writeFile(path, "[1]"));
        OrderedJson j = std::string("\xff");
        QString error;
        QVERIFY(!JsonFile::write(path, j, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(TestSupport::readFile(path), QByteArray("[1]"));
    }

    void replaceWithDefaultsKeepsTheUnreadableFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.json"));
        QVERIFY(TestSupport::writeFile(path, "{broken"));
        QVERIFY(JsonFile::replaceWithDefaults(path, QByteArray("[]")));
        QCOMPARE(TestSupport::readFile(path), QByteArray("[]"));
        const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("f.json.unreadable-*")});
        QCOMPARE(copies.size(), 1);
        QCOMPARE(TestSupport::readFile(dir.filePath(copies.first())), QByteArray("{broken"));

        // A blank file holds nothing worth keeping.
        QVERIFY(TestSupport::writeFile(path, "  "));
        QVERIFY(JsonFile::replaceWithDefaults(path, QByteArray("[]")));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("f.json.unreadable-*")}).size(), 1);
    }

    void dataFolderIsCreatedNotTheFile()
    {
        TestSupport::clearDataFolder();
        const QString path = appDataFile(QStringLiteral("x.json"));
        QCOMPARE(path, TestSupport::dataPath(QStringLiteral("x.json")));
        QVERIFY(QFileInfo(TestSupport::dataFolder()).isDir());
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestJsonFile)
#include "tst_jsonfile.moc"
