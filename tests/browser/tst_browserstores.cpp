/*
 * Tests the three JSON-backed stores in the data folder: pinned tabs, favourites and the user's
 * default URL. `init` clears the folder and resets the stores' static state before every test, so
 * no test sees another's files or values. Damaged files are checked through the copies kept beside
 * them and through the notices that `ToldNotices` records. Reading tests write exact bytes first
 * and then compare both the loaded values and the file afterwards.
 */
#include "TestSupport.h"
#include "ToldNotices.h"
#include "browser/DefaultUrlStore.h"
#include "browser/FavouritesStore.h"
#include "browser/PinnedTabsStore.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {
QString pinnedPath()
{
    return dataPath(QStringLiteral("pinned_tabs.json"));
}
QString favouritesPath()
{
    return dataPath(QStringLiteral("favourites.json"));
}
QString defaultUrlPath()
{
    return dataPath(QStringLiteral("user_default_url.json"));
}
QList<int> pinnedIds()
{
    QList<int> ids;
    for (const PinnedTab &tab : PinnedTabsStore::pinnedTabs())
        ids.append(tab.id);
    return ids;
}
// Lists the copies of a damaged file set aside under the name plus ".unreadable-"; the count shows
// how many times it was kept aside.
QStringList keptCopies(const QString &name)
{
    return QDir(dataFolder()).entryList({name + QStringLiteral(".unreadable-*")}, QDir::Files);
}
} // namespace

class TestBrowserStores : public QObject
{
    Q_OBJECT
    ToldNotices m_told;

    FavouritesStore m_favourites;

private slots:
    void init()
    {
        clearDataFolder();
        PinnedTabsStore::resetForTesting();
        DefaultUrlStore::resetForTesting();
        m_favourites.setFavouriteUrls({});
    }

    // A sound file is read as it stands and never rewritten by reading. From a damaged one every
    // record that reads whole is kept: the file as it was is kept aside first, the user is told,
    // and the file is written again with what was read.
    void pinnedReading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<bool>("damaged");
        const QByteArray rec = R"({"id":%1,"url":"u","label":"","pinned":true})";
        // Replaces into a copy, so the template stays intact for the next call.
        auto record = [&](int id) { return QByteArray(rec).replace("%1", QByteArray::number(id)); };
        QTest::newRow("records in file order")
            << QByteArray("{\"pinnedTabs\":[" + record(5) + "," + record(2) + "]}") << QList<int>{5, 2} << false;
        QTest::newRow("pinned false still counts")
            << R"({"pinnedTabs":[{"id":3,"url":"","label":"","pinned":false}]})"_ba << QList<int>{3} << false;
        // Ids 4, 0, -2, 4, 6: zero and -2 are not positive and the second 4 is a duplicate,
        // leaving {4, 6}. The file still counts as sound, so these skips do not lead to a notice
        // or copy.
        QTest::newRow("duplicate and non-positive ids skipped")
            << QByteArray("{\"pinnedTabs\":[" + record(4) + "," + record(0) + "," + record(-2) + "," + record(4) + "," +
                          record(6) + "]}")
            << QList<int>{4, 6} << false;
        // An id near the top of int would let the next new tab's id overflow onto another's.
        QTest::newRow("ids near and past the int limit skipped")
            << QByteArray("{\"pinnedTabs\":[" + record(2147483647) + "," + record(7) + "," +
                          R"({"id":2147483648,"url":"u","label":"","pinned":true})" + "," +
                          record(PinnedTab::kMaxStoredId + 1) + "," + record(PinnedTab::kMaxStoredId) + "," +
                          R"({"id":-9223372036854775808,"url":"u","label":"","pinned":true})" + "]}")
            << QList<int>{7, PinnedTab::kMaxStoredId} << false;
        // The records are recovered, but a top-level array instead of the object counts as damage.
        QTest::newRow("bare list") << QByteArray("[" + record(1) + "]") << QList<int>{1} << true;
        // A missing label makes the whole record unreadable, so nothing is kept.
        QTest::newRow("record without label")
            << R"({"pinnedTabs":[{"id":1,"url":"","pinned":true}]})"_ba << QList<int>{} << true;
        // The id given as the string "2" spoils only that record; 1 and 3 survive.
        QTest::newRow("one bad record among three")
            << QByteArray("{\"pinnedTabs\":[" + record(1) + R"(,{"id":"2","url":"","label":"","pinned":true},)" +
                          record(3) + "]}")
            << QList<int>{1, 3} << true;
        QTest::newRow("broken json") << QByteArray("{\"pinnedTabs\":[") << QList<int>{} << true;
        // The second record is cut after ten bytes; the complete first record is still recovered
        // from the truncated file.
        QTest::newRow("cut in the second record")
            << QByteArray("{\"pinnedTabs\":[" + record(1) + "," + record(2).left(10)) << QList<int>{1} << true;
        // A 100000-deep nesting after the records still leaves the whole first record readable.
        QTest::newRow("nested too deep") << QByteArray("{\"pinnedTabs\":[" + record(1) +
                                                       "],\"x\":" + nestedArrays(100000) + "}")
                                         << QList<int>{1} << true;
    }
    void pinnedReading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QList<int>, ids);
        QFETCH(bool, damaged);
        // Notices are cleared for each row, so the count below covers this load alone.
        m_told.reset();
        QVERIFY(writeFile(pinnedPath(), file));
        PinnedTabsStore::loadPinnedTabs();
        QCOMPARE(pinnedIds(), ids);
        const QStringList copies = keptCopies(QStringLiteral("pinned_tabs.json"));
        // Exactly one notice for a damaged file, none for a sound one.
        QCOMPARE(m_told.all().size(), damaged ? 1 : 0);
        if (!damaged) {
            // A sound file keeps its exact bytes, which shows that reading did not rewrite it.
            QCOMPARE(readFile(pinnedPath()), file);
            QVERIFY(copies.isEmpty());
            return;
        }
        QCOMPARE(copies.size(), 1);
        // The copy set aside holds the damaged bytes unchanged.
        QCOMPARE(readFile(dataPath(copies.constFirst())), file);
        QCOMPARE(m_told.all().constFirst().copy, dataPath(copies.constFirst()));
        PinnedTabsStore::loadPinnedTabs(); // what was read is what the file now holds
        QCOMPARE(pinnedIds(), ids);
        // The rewritten file loads as sound, so no second copy is made.
        QCOMPARE(keptCopies(QStringLiteral("pinned_tabs.json")).size(), 1);
    }

    void pinnedMissingFileIsCreated()
    {
        PinnedTabsStore::loadPinnedTabs();
        QVERIFY(PinnedTabsStore::pinnedTabs().isEmpty());
        const QByteArray empty = R"({"pinnedTabs":[]})";
        // Loading with no file writes the empty form.
        QCOMPARE(readFile(pinnedPath()), empty);
    }

    void pinnedOperations()
    {
        PinnedTabsStore::loadPinnedTabs();
        PinnedTabsStore::pinTab(3, QStringLiteral("https://a.test/"), QString());
        PinnedTabsStore::pinTab(9, QStringLiteral("https://b.test/"), QStringLiteral("B"));
        PinnedTabsStore::pinTab(5, QString(), QString());
        // Pinning an id that is already pinned is ignored, so the first url stays.
        PinnedTabsStore::pinTab(3, QStringLiteral("https://other.test/"), QStringLiteral("ignored"));
        QCOMPARE(PinnedTabsStore::pinnedTabs().constFirst().url, QStringLiteral("https://a.test/"));

        // 7 is unknown and 5 is not listed, so only 9 and 3 remain, in the order given.
        PinnedTabsStore::reorderPinnedTabs({7, 9, 3});
        QCOMPARE(pinnedIds(), (QList<int>{9, 3}));
        const QByteArray expected =
            R"({"pinnedTabs":[{"id":9,"url":"https://b.test/","label":"B","pinned":true},{"id":3,"url":"https://a.test/","label":"","pinned":true}]})";
        QCOMPARE(readFile(pinnedPath()), expected);

        // Updating an id that is not pinned changes neither the list nor the file.
        PinnedTabsStore::updatePinnedTab(42, PinnedTab{42, QString(), QString(), true});
        QCOMPARE(readFile(pinnedPath()), expected);

        PinnedTabsStore::unpinAllExcept(3);
        QCOMPARE(pinnedIds(), QList<int>{3});
    }

    void favouritesReading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("urls");
        QTest::newRow("order and duplicates kept")
            << R"([{"url":"https://a.test/"},{"url":"https://b.test/"},{"url":"https://a.test/"}])"_ba
            << QStringList{"https://a.test/", "https://b.test/", "https://a.test/"};
        QTest::newRow("missing, null and empty skipped")
            << R"([{},{"url":null},{"url":""},{"url":"https://a.test/"}])"_ba << QStringList{"https://a.test/"};
        // A non-string url empties the whole list, while missing, null and empty urls are only
        // skipped.
        QTest::newRow("a number empties the list") << R"([{"url":"https://a.test/"},{"url":3}])"_ba << QStringList{};
        QTest::newRow("element not an object") << R"(["https://a.test/"])"_ba << QStringList{};
        QTest::newRow("object instead of array") << R"({"url":"https://a.test/"})"_ba << QStringList{};
        QTest::newRow("blank") << QByteArray("  \n") << QStringList{};
        QTest::newRow("broken json") << QByteArray("[{") << QStringList{};
    }
    void favouritesReading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, urls);
        QVERIFY(writeFile(favouritesPath(), file));
        QCOMPARE(FavouritesStore::loadFavourites(), urls);
        // Reading never rewrites the file, even one it could not use.
        QCOMPARE(readFile(favouritesPath()), file);
    }

    void favouritesChanges()
    {
        QCOMPARE(FavouritesStore::loadFavourites(), QStringList());
        QCOMPARE(readFile(favouritesPath()), QByteArray("[]"));

        FavouritesStore &store = m_favourites;
        store.setFavouriteUrls(
            {QStringLiteral("https://a.test/"), QStringLiteral("https://b.test/"), QStringLiteral("https://a.test/")});
        QSignalSpy changed(&store, &FavouritesStore::changed);
        // Adding a url that is already present or an empty one changes nothing: no signal and no
        // write.
        store.addFavourite(QStringLiteral("https://b.test/"));
        store.addFavourite(QString());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(readFile(favouritesPath()), QByteArray("[]")); // nothing written

        // Toggling removes every copy of the url, both duplicates of a.
        store.toggleFavourite(QStringLiteral("https://a.test/"));
        QCOMPARE(store.favouriteUrls(), QStringList{"https://b.test/"});
        const QByteArray onlyB = R"([{"url":"https://b.test/"}])";
        QCOMPARE(readFile(favouritesPath()), onlyB);
        store.toggleFavourite(QStringLiteral("https://c.test/"));
        QCOMPARE(changed.count(), 2);
        // Toggling an absent url appends it at the end; the two toggles gave the two signals
        // counted above.
        QCOMPARE(FavouritesStore::loadFavourites(), (QStringList{"https://b.test/", "https://c.test/"}));
    }

    void defaultUrlReading_data()
    {
        QTest::addColumn<QByteArray>("file"); // "-" for no file
        QTest::addColumn<QString>("value");   // "-" for none
        QTest::addColumn<QByteArray>("after");
        // How many kept-aside copies the load must leave.
        QTest::addColumn<int>("copies");
        const QByteArray reset = R"({"defaultUrl":null})";
        QTest::newRow("missing") << QByteArray("-") << "-" << reset << 0;
        QTest::newRow("blank") << QByteArray(" ") << "-" << reset << 0;
        QTest::newRow("text") << R"({"defaultUrl":"https://chat.test/"})"_ba
                              << "https://chat.test/"
                              << R"({"defaultUrl":"https://chat.test/"})"_ba << 0;
        // An object without the key is kept as written, with no value and no copy.
        QTest::newRow("empty object kept") << QByteArray("{}") << "-" << QByteArray("{}") << 0;
        // An array, a non-string value and broken JSON all reset the file to null and keep one
        // copy.
        QTest::newRow("array") << QByteArray("[1]") << "-" << reset << 1;
        QTest::newRow("number") << R"({"defaultUrl":3})"_ba
                                << "-" << reset << 1;
        QTest::newRow("broken") << QByteArray("{\"defaultUrl\":") << "-" << reset << 1;
    }
    void defaultUrlReading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        QFETCH(int, copies);
        // A stale value first shows that loading replaces what is in memory; setting it may write
        // the file, so the file is removed next.
        DefaultUrlStore::setDefaultUrl(QStringLiteral("stale"));
        QFile::remove(defaultUrlPath());
        if (file != "-")
            QVERIFY(writeFile(defaultUrlPath(), file));
        // Loading reports success in every row, damaged files included.
        QVERIFY(DefaultUrlStore::loadDefaultUrl());
        QCOMPARE(DefaultUrlStore::userDefaultUrl().value_or(QStringLiteral("-")), value);
        QCOMPARE(readFile(defaultUrlPath()), after);
        QCOMPARE(keptCopies(QStringLiteral("user_default_url.json")).size(), copies);
    }

    void defaultUrlWritesOnlyChanges()
    {
        QVERIFY(DefaultUrlStore::loadDefaultUrl());
        QVERIFY(DefaultUrlStore::setDefaultUrl(QStringLiteral("https://chat.test/")));
        const QByteArray chat = R"({"defaultUrl":"https://chat.test/"})";
        QCOMPARE(readFile(defaultUrlPath()), chat);
        QFile::remove(defaultUrlPath());
        // Setting the value it already holds writes nothing, shown by the removed file staying
        // absent.
        QVERIFY(DefaultUrlStore::setDefaultUrl(QStringLiteral("https://chat.test/")));
        QVERIFY(!QFile::exists(defaultUrlPath()));
        // Clearing the value writes null rather than removing the file.
        QVERIFY(DefaultUrlStore::setDefaultUrl(std::nullopt));
        const QByteArray none = R"({"defaultUrl":null})";
        QCOMPARE(readFile(defaultUrlPath()), none);
    }
};

QTEST_GUILESS_MAIN(TestBrowserStores)
#include "tst_browserstores.moc"
