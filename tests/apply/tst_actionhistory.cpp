#include "ApplyTestSupport.h"
#include "TestSupport.h"
#include "ToldNotices.h"
#include "apply/ActionHistory.h"

#include <QDir>
#include <QtTest>

using namespace TestSupport;

namespace {

// Written exactly as our writer writes: compact, keys in order, a byte-order mark kept in a
// content, one time with microseconds and one with milliseconds only.
const QByteArray kTwoEntries = QByteArrayLiteral(
    "[{\"prompt\":\"fix "
    "\\\"it\\\"\\nplease\",\"url\":\"https://chat.example/c/1\",\"time\":\"2025-03-07T14:05:09.123456\","
    "\"code_block_infos\":[{\"file_path\":\"/p/src/a.txt\",\"target_string\":\"\xEF\xBB\xBFnew \xC3\xBC\\r\\n\","
    "\"entity_path_exist\":true,\"url\":\"https://chat.example/c/1\","
    "\"time_generated_this_code_block_for_summary\":\"2025-03-07T14:05:09.123456\",\"button_option\":\"updated\","
    "\"old_content\":\"old\\r\\n\",\"diff_info\":{\"diff_number\":[1,1],\"diffs\":[{\"operation\":-1,\"text\":\"old\"},"
    "{\"operation\":1,\"text\":\"\xEF\xBB\xBFnew \xC3\xBC\"},{\"operation\":0,\"text\":\"\\r\\n\"}]}}]},"
    "{\"prompt\":\"\",\"url\":\"\",\"time\":\"2025-03-08T09:00:00.120\",\"code_block_infos\":[{\"file_path\":\"/p/"
    "b.txt\","
    "\"target_string\":\"b\",\"entity_path_exist\":false,\"url\":\"\","
    "\"time_generated_this_code_block_for_summary\":\"2025-03-08T09:00:00.120\",\"button_option\":\"create\","
    "\"old_content\":\"\",\"diff_info\":{\"diff_number\":[0,1],\"diffs\":[{\"operation\":1,\"text\":\"b\"}]}}]}]");

ActionBlock entryAt(qint64 usecs, const QString &prompt)
{
    ActionBlock block;
    block.prompt = prompt;
    block.time = LocalTime::fromUsecsSinceEpoch(usecs);
    auto change = std::make_shared<CodeBlockInfo>();
    change->filePath = QStringLiteral("/p/") + prompt;
    change->timeGenerated = block.time;
    block.codeBlockInfos.append(change);
    return block;
}

QString historyPath()
{
    return dataPath(QStringLiteral("action_blocks_history.json"));
}

// Saves the list: the file's bytes when they are what the JSON library writes for the same values
// and what encodeEntries gives; none otherwise.
QByteArray savedAsTheLibraryWrites()
{
    const QFuture<void> save = ActionHistory::saveActionHistory();
    if (!settle(save) || !failureOf(save).isEmpty())
        return {};
    const QByteArray bytes = readFile(historyPath());
    bool parsed = false;
    const QByteArray dumped = JsonFile::dump(JsonFile::parse(bytes, nullptr, &parsed));
    return parsed && dumped == bytes && ActionHistory::encodeEntries(ActionHistory::actionBlocksHistory()) == bytes
               ? bytes
               : QByteArray();
}

OrderedJson storedHistory()
{
    return JsonFile::parse(readFile(historyPath()));
}

} // namespace

class TestActionHistory : public QObject
{
    Q_OBJECT
    ToldNotices m_told;

private slots:
    void init()
    {
        ActionHistory::resetForTesting();
        m_told.reset();
        clearDataFolder();
    }
    void cleanup() { LocalTime::setClockForTesting(nullptr); }

    void roundTripIsByteForByte()
    {
        QVERIFY(writeFile(historyPath(), kTwoEntries));
        const QFuture<void> load = ActionHistory::loadActionHistory();
        QVERIFY(settle(load));
        QCOMPARE(failureOf(load), QString());
        const QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
        QCOMPARE(history.size(), 2);
        QCOMPARE(history[0].time.microsecondPart(), 123456);
        QCOMPARE(history[0].codeBlockInfos[0]->targetString.toString().front(), QChar(0xFEFF));
        QCOMPARE(history[0].codeBlockInfos[0]->buttonOption, ButtonOption::updated);
        QCOMPARE(history[1].codeBlockInfos[0]->diffInfo.diffs.size(), 1);

        QVERIFY(writeFile(historyPath(), "[]"));
        const QFuture<void> save = ActionHistory::saveActionHistory();
        QVERIFY(settle(save));
        QCOMPARE(failureOf(save), QString());
        QCOMPARE(readFile(historyPath()), kTwoEntries);
    }

    // Entries are encoded in runs on several threads and written as the runs finish: the file is
    // still what the JSON library writes for the same values (every awkward text included, the
    // commas between runs in place), and it reads back to the same entries.
    void awkwardTextsSaveAsTheLibraryWrites()
    {
        const QStringList texts{QString(), QStringLiteral("quote \" and back\\slash"),
                                QStringLiteral("\x01\x1f\x7f\t\n\r\b\f/"), QStringLiteral("\uFEFFbom, 😀, \u2028, é中"),
                                QStringLiteral("lone ") + QChar(0xd800) + QStringLiteral(" halves ") + QChar(0xdc00)};
        QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
        for (int i = 0; i < 70; ++i) {
            ActionBlock entry = entryAt(1000000 * i + 7, texts[i % texts.size()]);
            entry.url = texts[(i + 1) % texts.size()];
            if (i % 9 == 0) {
                entry.codeBlockInfos.clear();
            } else {
                CodeBlockInfo &change = *entry.codeBlockInfos[0];
                change.targetString = texts[(i + 2) % texts.size()];
                change.oldContent = texts[(i + 3) % texts.size()];
                change.entityPathExist = i % 2 == 0;
                change.buttonOption = ButtonOption(i % 5);
                if (i % 4 != 0) {
                    change.diffInfo.diffNumber = {1, i};
                    change.diffInfo.diffs = {{DIFF_DELETE, texts[(i + 4) % texts.size()]},
                                             {DIFF_EQUAL, QString()},
                                             {DIFF_INSERT, texts[i % texts.size()]}};
                }
                entry.codeBlockInfos.append(std::make_shared<CodeBlockInfo>(change));
            }
            history.append(entry);
        }
        const QByteArray bytes = savedAsTheLibraryWrites();
        QVERIFY(!bytes.isEmpty());

        const std::optional<QList<ActionBlock>> loaded = ActionHistory::decodeEntries(bytes);
        QVERIFY(loaded && loaded->size() == history.size());
        QCOMPARE(ActionHistory::encodeEntries(*loaded), bytes);
        QCOMPARE((*loaded)[4].prompt, QStringLiteral("lone ? halves ?"));
        QCOMPARE((*loaded)[3].prompt, texts[3]);
        QCOMPARE((*loaded)[1].codeBlockInfos[1]->diffInfo.diffs, history[1].codeBlockInfos[1]->diffInfo.diffs);

        history.clear();
        QVERIFY(settle(ActionHistory::saveActionHistory()));
        QCOMPARE(readFile(historyPath()), QByteArray("[]"));
    }

    // An entry of many megabytes is encoded as it is written, between runs encoded ahead: the file
    // is still what the library writes, commas and all, wherever the large entries stand.
    void largeEntriesSaveAsTheLibraryWrites()
    {
        // A pair of halves at the edge of a slice, escapes on either side of it.
        // Slices of its stored UTF-8 end inside three-byte characters unless they are moved.
        const QString large = QString(64 * 1024 - 1, QLatin1Char('a')) + QStringLiteral("😀\"\n") +
                              QString(4 * 1024 * 1024, QLatin1Char('b')) + QString(200 * 1024, QChar(0x4E2D)) +
                              QStringLiteral("\u2028é");
        QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
        for (int i = 0; i < 40; ++i) {
            ActionBlock entry = entryAt(1000000 * i + 7, QString::number(i));
            if (i == 0 || i == 17 || i == 18 || i == 39) {
                CodeBlockInfo &change = *entry.codeBlockInfos[0];
                change.targetString = large;
                change.oldContent = large.first(100);
                change.diffInfo.diffs = {{DIFF_EQUAL, large.first(100)}, {DIFF_INSERT, large.sliced(100)}};
            }
            history.append(entry);
        }
        const QByteArray bytes = savedAsTheLibraryWrites();
        QVERIFY(!bytes.isEmpty());
        const OrderedJson json = JsonFile::parse(bytes);
        QCOMPARE(json.size(), size_t(40));
        QCOMPARE(json[18]["code_block_infos"][0]["target_string"].get<std::string>(), stdstr(large));
        QCOMPARE(json[19]["prompt"].get<std::string>(), std::string("19"));

        // Read back, the texts are held as the file stored them and saved the same way.
        const std::optional<QList<ActionBlock>> loaded = ActionHistory::decodeEntries(bytes);
        QVERIFY(loaded && loaded->size() == history.size());
        QVERIFY((*loaded)[17].codeBlockInfos[0]->targetString == large);
        QCOMPARE(ActionHistory::encodeEntries(*loaded), bytes);
    }

    void readerDefaults()
    {
        const qint64 now = 1741356309123456;
        LocalTime::setClockForTesting([now] { return now; });
        const QByteArray file =
            QByteArrayLiteral("[{\"time\":\"2025-03-07T14:05:09\"},"
                              "{\"prompt\":null,\"code_block_infos\":[null,{\"button_option\":\"Updated\","
                              "\"time_generated_this_code_block_for_summary\":\"yesterday\",\"diff_info\":{\"diffs\":["
                              "null,{\"text\":\"x\"}]}},"
                              "{\"button_option\":7,\"entity_path_exist\":null}]}]");
        QVERIFY(writeFile(historyPath(), file));
        QVERIFY(settle(ActionHistory::loadActionHistory()));
        const QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
        QCOMPARE(history.size(), 2);
        QVERIFY(history[0].codeBlockInfos.isEmpty());
        QCOMPARE(history[1].time.usecsSinceEpoch(), now);
        QCOMPARE(history[1].codeBlockInfos.size(), 3);
        const CodeBlockInfo &empty = *history[1].codeBlockInfos[0];
        QCOMPARE(empty.buttonOption, ButtonOption::none);
        QCOMPARE(empty.timeGenerated.usecsSinceEpoch(), now);
        QVERIFY(empty.diffInfo.diffs.isEmpty() && empty.diffInfo.diffNumber.isEmpty());
        const CodeBlockInfo &unparsed = *history[1].codeBlockInfos[1];
        QCOMPARE(unparsed.buttonOption, ButtonOption::none); // names are compared exactly
        QCOMPARE(unparsed.timeGenerated.usecsSinceEpoch(), now);
        const Diffs expected{{DIFF_EQUAL, QStringLiteral("x")}};
        QCOMPARE(unparsed.diffInfo.toDiffs(), expected);
        QCOMPARE(history[1].codeBlockInfos[2]->buttonOption, ButtonOption::none);
        QVERIFY(!history[1].codeBlockInfos[2]->entityPathExist);
    }

    void unusableFileBecomesEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("blank") << QByteArray(" \n\t ") << false;
        QTest::newRow("object of no entry") << QByteArray("{\"history\":5}") << true;
        QTest::newRow("100,000 brackets") << nestedArrays(100000) << true;
        QTest::newRow("time is no date") << QByteArray("[{\"time\":\"soon\"}]") << true;
        QTest::newRow("wrong type") << QByteArray("[{\"prompt\":5}]") << true;
        QTest::newRow("wrong type in a change") << QByteArray("[{\"code_block_infos\":[{\"file_path\":[]}]}]") << true;
        QTest::newRow("broken json") << QByteArray("[{") << true;
    }
    void unusableFileBecomesEmpty()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, keptAside);
        if (!content.isNull())
            QVERIFY(writeFile(historyPath(), content));
        ActionHistory::actionBlocksHistory().append(entryAt(1, QStringLiteral("stale")));
        const QFuture<void> load = ActionHistory::loadActionHistory();
        QVERIFY(settle(load));
        QCOMPARE(failureOf(load), QString());
        QVERIFY(ActionHistory::actionBlocksHistory().isEmpty());
        QCOMPARE(readFile(historyPath()), QByteArray("[]"));
        const QStringList kept = QDir(dataFolder()).entryList({QStringLiteral("*.unreadable-*")});
        QCOMPARE(kept.size(), keptAside ? 1 : 0);
        QCOMPARE(m_told.all().size(), keptAside ? 1 : 0); // the user is told
    }

    // Damage in the middle of a long history costs only the entries it touched: reading picks up
    // again at the next entry, and says how many were left out (a lower bound where bytes were
    // wiped out, as they may have held more).
    void damageInTheMiddleCostsOnlyWhatItTouched_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("leftOut");
        QTest::addColumn<bool>("atLeast");
        QTest::newRow("a quote flipped") << "quote" << 1 << false;
        QTest::newRow("a closing brace removed") << "brace" << 1 << false;
        QTest::newRow("a bracket added") << "bracket" << 1 << false;
        QTest::newRow("4 KiB zeroed") << "zeroed" << 1 << true;
        QTest::newRow("cut short") << "cut" << 1 << false;
    }
    void damageInTheMiddleCostsOnlyWhatItTouched()
    {
        QFETCH(QString, damage);
        QFETCH(int, leftOut);
        QFETCH(bool, atLeast);
        QList<ActionBlock> entries;
        for (int i = 0; i < 50; ++i) {
            ActionBlock entry = entryAt(1000000 * (i + 1), QString::number(i));
            entry.codeBlockInfos.first()->targetString = QString(400, QLatin1Char('t'));
            entries.append(entry);
        }
        QByteArray bytes = ActionHistory::encodeEntries(entries);
        QList<qsizetype> starts;
        for (qsizetype at = bytes.indexOf("{\"prompt\""); at >= 0; at = bytes.indexOf("{\"prompt\"", at + 1))
            starts.append(at);
        QCOMPARE(starts.size(), 50);
        const qsizetype middle = starts[25];
        qsizetype from = middle, to = middle + 1; // the bytes the damage touches
        if (damage == QLatin1String("quote")) {
            from = bytes.indexOf("\"url\"", middle);
            bytes[from] = '\'';
        } else if (damage == QLatin1String("brace")) {
            from = bytes.indexOf("}", middle);
            bytes.remove(from, 1);
        } else if (damage == QLatin1String("bracket")) {
            from = bytes.indexOf("\"url\"", middle);
            bytes.insert(from, '[');
        } else if (damage == QLatin1String("zeroed")) {
            from = middle + 20;
            bytes.replace(from, 4096, QByteArray(4096, '\0'));
        } else {
            from = bytes.size() - 20;
            bytes.chop(20);
        }
        to = from + (damage == QLatin1String("zeroed") ? 4096 : damage == QLatin1String("cut") ? 20 : 1);
        QStringList whole; // the entries the damage did not touch
        for (qsizetype i = 0; i < starts.size(); ++i) {
            const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : to;
            if (end <= from || starts[i] >= to)
                whole.append(QString::number(i));
        }
        QVERIFY(whole.size() < 50 && whole.size() >= (damage == QLatin1String("zeroed") ? 40 : 49));
        JsonFile::Loss loss;
        QStringList read;
        for (const ActionBlock &entry : ActionHistory::decodeWholeEntries(bytes, &loss))
            read.append(entry.prompt);
        QCOMPARE(read, whole);
        QCOMPARE(loss.leftOut, leftOut);
        QCOMPARE(loss.atLeast, atLeast);
    }

    void damagedEntriesCostOnlyThemselves_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("prompts");
        const auto json = [](qint64 usecs, const QString &prompt) {
            QByteArray out;
            entryAt(usecs, prompt).appendJson(out);
            return out;
        };
        const QByteArray a = json(1000000, QStringLiteral("a"));
        const QByteArray b = json(2000000, QStringLiteral("b"));
        const QByteArray c = json(3000000, QStringLiteral("c"));
        const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("last cut in half") << "[" + a + "," + b + "," + c.left(c.size() / 2) << ab;
        QTest::newRow("cut inside a string") << "[" + a + "," + b + ",{\"prompt\":\"cu" << ab;
        QTest::newRow("bad entry between") << "[" + a + ",{\"prompt\":5}," + b + "]" << ab;
        QTest::newRow("text after the end") << "[" + a + "," + b + "]garbage" << ab;
        QTest::newRow("an entry at the top") << a << QStringList{QStringLiteral("a")};
        QTest::newRow("first bytes zeroed") << QByteArray(5, '\0') + a.mid(5) + "," + b + "," + c + "]"
                                            << QStringList{QStringLiteral("b"), QStringLiteral("c")};
    }
    void damagedEntriesCostOnlyThemselves()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, prompts);
        QVERIFY(writeFile(historyPath(), content));
        const QFuture<void> load = ActionHistory::loadActionHistory();
        QVERIFY(settle(load));
        QCOMPARE(failureOf(load), QString());
        QStringList loaded;
        for (const ActionBlock &entry : ActionHistory::actionBlocksHistory())
            loaded.append(entry.prompt);
        QCOMPARE(loaded, prompts);

        const QStringList kept = QDir(dataFolder()).entryList({QStringLiteral("*.unreadable-*")});
        QCOMPARE(kept.size(), 1);
        const QList<StoreNotice> told = m_told.all();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().kind, StoreNotice::Kind::partial);
        const QString copy = told.first().copy;
        QCOMPARE(copy, QDir(dataFolder()).filePath(kept.first()));
        QCOMPARE(readFile(copy), content);
        QTRY_COMPARE(int(storedHistory().size()), int(prompts.size()));
        QCOMPARE(QString::fromStdString(storedHistory().back()["prompt"].get<std::string>()), prompts.last());
    }

    void thousandAndFirstDropsTheOldest()
    {
        QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
        for (int i = 0; i < ActionHistory::maxEntries; ++i)
            history.append(entryAt(1000000 + i, QString::number(i)));
        const QFuture<void> append = ActionHistory::appendActionBlock(entryAt(5000000, QStringLiteral("new")));
        QVERIFY(settle(append));
        QCOMPARE(failureOf(append), QString());
        QCOMPARE(history.size(), ActionHistory::maxEntries);
        QCOMPARE(history.first().prompt, QStringLiteral("1"));
        const OrderedJson stored = storedHistory();
        QCOMPARE(int(stored.size()), ActionHistory::maxEntries);
        QCOMPARE(stored.front()["prompt"], "1");
        QCOMPARE(stored.back()["prompt"], "new");
    }

    // Each save writes the list as it was when asked (a change edited in place afterwards
    // included), after the save before it has finished, and a failed write neither stops the next
    // one nor goes unreported.
    void savesRunInOrderWithTheirOwnCopy()
    {
        QStringList written;
        int calls = 0;
        ActionHistory::setWriterForTesting([&](const QString &path, const QByteArray &bytes, QString *error) {
            ++calls;
            const OrderedJson entries = JsonFile::parse(bytes);
            written << QString::number(entries.size()) + QLatin1Char(' ') +
                           qstr(entries[0]["code_block_infos"][0]["button_option"].get<std::string>());
            if (calls == 1) {
                *error = QStringLiteral("disk full");
                return false;
            }
            return JsonFile::writeBytes(path, bytes).succeeded(error);
        });
        QList<ActionBlock> &history = ActionHistory::actionBlocksHistory();
        history.append(entryAt(1, QStringLiteral("a")));
        const QFuture<void> first = ActionHistory::saveActionHistory();
        history[0].codeBlockInfos[0]->buttonOption = ButtonOption::updated;
        history.append(entryAt(2, QStringLiteral("b")));
        const QFuture<void> second = ActionHistory::saveActionHistory();
        history.append(entryAt(3, QStringLiteral("c")));
        const QFuture<void> third = ActionHistory::saveActionHistory();
        QVERIFY(settle(third));
        QVERIFY(first.isFinished() && second.isFinished());
        QCOMPARE(failureOf(first), QStringLiteral("disk full"));
        QCOMPARE(failureOf(second), QString());
        QCOMPARE(written,
                 (QStringList{QStringLiteral("1 none"), QStringLiteral("2 updated"), QStringLiteral("3 updated")}));
        QCOMPARE(storedHistory().size(), size_t(3));
    }
};

QTEST_GUILESS_MAIN(TestActionHistory)
#include "tst_actionhistory.moc"
