#include "DiskRoom.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"
#include "common/DataFolder.h"
#include "common/JsonFile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
        const int limit = JsonFile::kMaxDepth;
        QTest::newRow("nested to the limit")
            << TestSupport::nestedArrays(limit - 1, "{\"a\":1}") << true << int(JsonFile::Status::Parsed);
        QTest::newRow("nested past the limit")
            << TestSupport::nestedArrays(limit, "{\"a\":1}") << true << int(JsonFile::Status::Unreadable);
        QTest::newRow("objects nested 100000 deep")
            << QByteArray("{\"a\":").repeated(100000) + "1" + QByteArray(100000, '}') << true
            << int(JsonFile::Status::Unreadable);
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

    // Reading builds exactly what the library's own parser builds, repeated keys included, and
    // fails with its message.
    void parseMatchesTheLibrary_data()
    {
        QTest::addColumn<QByteArray>("text");
        QByteArray wide = "{";
        for (int i = 0; i < 40; ++i)
            wide += "\"k" + QByteArray::number(i % 30) + "\":" + QByteArray::number(i) + ",";
        wide += "\"k3\":{\"x\":[1,{\"y\":null}]},\"k39\":\"last\"}";
        QTest::newRow("scalars") << QByteArray("[1,-2,18446744073709551615,2.50,true,false,null,\"\\u00e9\\n\"]");
        QTest::newRow("nested in order") << QByteArray("{\"z\":{\"b\":[],\"a\":{}},\"a\":[[1],[{\"c\":2}]]}");
        QTest::newRow("repeated key, few keys") << QByteArray("{\"a\":1,\"b\":2,\"a\":{\"n\":3}}");
        QTest::newRow("repeated keys, many keys") << wide;
        QTest::newRow("root string") << QByteArray(" \"text\" ");
        QTest::newRow("broken") << QByteArray("{\"a\":[1,2}");
        QTest::newRow("trailing text") << QByteArray("[1] 2");
        QTest::newRow("invalid utf8") << QByteArray("{\"a\":\"\xc3\"}");
    }
    void parseMatchesTheLibrary()
    {
        QFETCH(QByteArray, text);
        QString expectedError;
        std::string expected;
        try {
            expected = OrderedJson::parse(text.constBegin(), text.constEnd()).dump();
        } catch (const std::exception &e) {
            expectedError = QString::fromUtf8(e.what());
        }
        QString error;
        bool ok = false;
        const OrderedJson parsed = JsonFile::parse(text, &error, &ok);
        QCOMPARE(error, expectedError);
        QCOMPARE(ok, expectedError.isEmpty());
        if (ok)
            QCOMPARE(QString::fromStdString(parsed.dump()), QString::fromStdString(expected));
    }

    // Split into elements, a text is an array exactly when every element parses, and the
    // elements are the array's.
    void arrayElementsAgreeWithTheParser_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray(" [ ] ");
        QTest::newRow("brackets and commas in strings")
            << QByteArray("[\"a,]\",{\"k\":\"}\\\"[\"},[1,[2,{}]],\"\\\\\"]");
        QTest::newRow("escaped quote then comma") << QByteArray("[\"x\\\",\",2]");
        QTest::newRow("white space around") << QByteArray("\n[ 1 ,\t2 ]\r\n");
        QTest::newRow("trailing comma") << QByteArray("[1,]");
        QTest::newRow("empty element") << QByteArray("[1,,2]");
        QTest::newRow("only a comma") << QByteArray("[,]");
        QTest::newRow("unclosed") << QByteArray("[1,[2]");
        QTest::newRow("text after") << QByteArray("[1] x");
        QTest::newRow("two arrays") << QByteArray("[1][2]");
        QTest::newRow("closed by a brace") << QByteArray("[1}");
        QTest::newRow("object") << QByteArray("{\"a\":[1,2]}");
        QTest::newRow("unbalanced inside") << QByteArray("[{\"a\":1]}]");
        QTest::newRow("blank") << QByteArray("  ");
    }
    void arrayElementsAgreeWithTheParser()
    {
        QFETCH(QByteArray, text);
        bool wholeOk = false;
        const OrderedJson whole = JsonFile::parse(text, nullptr, &wholeOk);
        const bool isArray = wholeOk && whole.is_array();

        const std::optional<QList<QByteArrayView>> elements = JsonFile::arrayElements(text);
        bool partsOk = elements.has_value();
        OrderedJson parts = OrderedJson::array();
        for (const QByteArrayView element : elements.value_or(QList<QByteArrayView>())) {
            bool ok = false;
            parts.push_back(JsonFile::parse(element.toByteArray(), nullptr, &ok));
            partsOk = partsOk && ok;
        }
        QCOMPARE(partsOk, isArray);
        if (isArray)
            QCOMPARE(QString::fromStdString(parts.dump()), QString::fromStdString(whole.dump()));
    }

    // A damaged list keeps its whole records and counts what it could not read: stray bytes
    // between whole records cost nothing, a damaged record is one, and damage that may have
    // taken records says their number is not known.
    void salvageCountsWhatWasLost_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<int>("leftOut");
        QTest::addColumn<bool>("unknown");
        const QByteArray a = "{\"k\":\"a\",\"v\":[1,{\"w\":\"}\"}]}";
        const QByteArray b = "{\"k\":\"b\"}";
        const QByteArray c = "{ \"k\" : \"c\"}";
        const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        const QStringList ac{QStringLiteral("a"), QStringLiteral("c")};
        QTest::newRow("whole") << "[" + a + "," + b + "," + c + "]" << abc << 0 << false;
        QTest::newRow("a stray [ between records") << "[" + a + ",[" + b + "," + c + "]" << abc << 0 << false;
        QTest::newRow("stray brackets and commas") << "[[" + a + "],," + b + " ] ," + c + "]]" << abc << 0 << false;
        QTest::newRow("inside an object's list") << "{\"list\":[[" + a + "," + b + "," + c + "]}" << abc << 0 << false;
        QTest::newRow("a record damaged") << "[" + a + ",{\"k\":\"b\",\"x\":[}," + c + "]" << ac << 1 << false;
        QTest::newRow("two records damaged")
            << "[" + a + ",{\"k\":\"b\"," + ",{\"k\":\"x\"]," + c + "]" << ac << 2 << false;
        QTest::newRow("bytes that may have held records")
            << "[" + a + ",\"k\":\"x\"}," + b + "," + c + "]" << abc << 0 << true;
        QTest::newRow("zeros over a record's end")
            << "[" + a + ",{\"k\":\"b" + QByteArray(8, '\0') + c + "]" << ac << 1 << true;
        QTest::newRow("damage before the first") << "xyz}," + a + "," + b + "," + c + "]" << abc << 0 << true;
        QTest::newRow("cut after a comma") << "[" + a + "," + b + "," + c + "," << abc << 0 << true;
    }
    void salvageCountsWhatWasLost()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, kept);
        QFETCH(int, leftOut);
        QFETCH(bool, unknown);
        const JsonFile::Salvage salvage = JsonFile::salvageRecords(text, "k");
        QStringList read;
        for (const QByteArrayView record : salvage.records) {
            bool ok = false;
            const OrderedJson json = JsonFile::parse(record.toByteArray(), nullptr, &ok);
            QVERIFY2(ok, record.data());
            read.append(QString::fromStdString(json["k"].get<std::string>()));
        }
        QCOMPARE(read, kept);
        QCOMPARE(salvage.loss.leftOut, leftOut);
        QCOMPARE(salvage.loss.atLeast, unknown);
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
        QVERIFY(!JsonFile::write(path, j).succeeded(&error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(TestSupport::readFile(path), QByteArray("[1]"));
    }

    // Every way a store is saved, on a disk that fills at any byte of the new file (a full disk, or
    // the file size limit): the save either succeeds with the whole file in place or fails with the
    // system's reason and the old file intact.
    void aStoreSavedOnAFullDisk_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("sizeLimit");
        const char *ways[] = {"write", "bytes", "pieces", "streamed", "keeping", "defaults"};
        for (int way = 0; way < 6; ++way) {
            QTest::addRow("%s, full disk", ways[way]) << way << false;
            QTest::addRow("%s, file size limit", ways[way]) << way << true;
        }
    }
    void aStoreSavedOnAFullDisk()
    {
        QFETCH(int, way);
        QFETCH(bool, sizeLimit);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("store.json"));
        OrderedJson json = OrderedJson::object();
        json["name"] = std::string(150, 'n');
        json["list"] = OrderedJson::array({1, 2, 3});
        const QByteArray whole = JsonFile::dump(json);
        auto save = [&] {
            bool keep = false;
            switch (way) {
            case 0:
                return JsonFile::write(path, json);
            case 1:
                return JsonFile::writeBytes(path, whole);
            case 2:
                return JsonFile::writePieces(path, {whole.first(10), whole.sliced(10)});
            case 3:
                return JsonFile::writeStreamed(path, [&](QIODevice &out, QString *) {
                    return out.write(whole.first(7)) == 7 && out.write(whole.sliced(7)) == whole.size() - 7;
                });
            case 4:
                return JsonFile::writeKeeping(path, json, &keep);
            default:
                return JsonFile::replaceWithDefaults(path, json);
            }
        };
        // The old file is larger than the limit allows the new one: the limit is on the new one.
        const QByteArray old = "{\"old\":true}";
        for (qint64 room = 0; room <= whole.size(); ++room) {
            QVERIFY(TestSupport::writeFile(path, old));
            FileResult saved;
            if (sizeLimit) {
                const FileSizeLimit limit(rlim_t(room == whole.size() ? RLIM_INFINITY : room));
                saved = save();
            } else {
                const DiskRoom disk(QStringLiteral("/store.json"), room);
                saved = save();
            }
            const QByteArray now = TestSupport::readFile(path);
            QVERIFY2(saved.ok == (room == whole.size()),
                     qPrintable(QStringLiteral("room %1: %2, file holds %3 bytes")
                                    .arg(room)
                                    .arg(saved.ok ? QStringLiteral("saved") : saved.error)
                                    .arg(now.size())));
            QCOMPARE(now, saved.ok ? whole : old);
            if (!saved.ok)
                QCOMPARE(saved.os.code, sizeLimit ? EFBIG : ENOSPC);
            // No temporary file is left (replacing with defaults keeps a copy of the old file beside it).
            QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden), QStringList());
        }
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

    // A full disk, made with a file size limit in a child process: keeping the unreadable original
    // cannot be done, so it must be left byte for byte and the failure returned, even though the
    // small replacement would still fit.
    void unreadableFileIsNeverReplacedUnkept_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("diskFull");
        for (const QString &way : {QStringLiteral("replace with defaults"), QStringLiteral("write after reading"),
                                   QStringLiteral("write keeping")}) {
            QTest::newRow(qPrintable(way + QStringLiteral(", disk full"))) << way << true;
            QTest::newRow(qPrintable(way)) << way << false;
        }
    }
    void unreadableFileIsNeverReplacedUnkept()
    {
        QFETCH(QString, way);
        QFETCH(bool, diskFull);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.json"));
        const QByteArray original = "{\"a\":\"" + QByteArray(40000, 'x'); // cut off: unreadable
        QVERIFY(TestSupport::writeFile(path, original));

        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (diskFull) {
                ::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead of ending the process
                const rlimit limit{1024, RLIM_INFINITY};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            FileResult written;
            const OrderedJson defaults = OrderedJson::object();
            if (way == QLatin1String("replace with defaults")) {
                written = JsonFile::replaceWithDefaults(path, defaults);
            } else if (way == QLatin1String("write after reading")) {
                if (JsonFile::read(path).status == JsonFile::Status::Unreadable)
                    written = JsonFile::write(path, defaults);
            } else {
                bool keepFirst = true;
                written = JsonFile::writeKeeping(path, defaults, &keepFirst);
                written.ok = written.ok && !keepFirst;
            }
            // A refusal carries the system's own error.
            ::_exit(written ? 0 : written.error.isEmpty() || written.os.code != EFBIG ? 2 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("f.json.unreadable-*")});
        if (diskFull) {
            QCOMPARE(WEXITSTATUS(status), 1); // refused, with the reason
            QCOMPARE(TestSupport::readFile(path), original);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f.json")});
        } else {
            QCOMPARE(WEXITSTATUS(status), 0);
            QCOMPARE(TestSupport::readFile(path), QByteArray("{}"));
            QCOMPARE(copies.size(), 1);
            QCOMPARE(TestSupport::readFile(dir.filePath(copies.first())), original);
        }
    }

    // The last read decides: a file put right since it was found unreadable is not kept.
    void fileMendedSinceReadingIsNotKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.json"));
        QVERIFY(TestSupport::writeFile(path, "{broken"));
        QCOMPARE(JsonFile::read(path).status, JsonFile::Status::Unreadable);
        QVERIFY(TestSupport::writeFile(path, "[1]"));
        QVERIFY(JsonFile::write(path, OrderedJson::array()));
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("f.json.unreadable-*")}), QStringList());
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
