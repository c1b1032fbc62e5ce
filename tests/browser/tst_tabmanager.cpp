#include "TestSupport.h"
#include "browser/DefaultUrlStore.h"
#include "browser/FavouritesStore.h"
#include "browser/PinnedTabsStore.h"
#include "browser/ui/BrowserTabManager.h"
#include "browser/ui/TabHeader.h"
#include "browser/ui/TabStrip.h"
#include "shell/ui/LiveAppearance.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>
#include <memory>

using namespace TestSupport;
using namespace Qt::StringLiterals;

namespace {
// Pages without a web engine: a label naming the tab and how it was opened.
QWidget *fakePage(const BrowserTab &tab, BrowserTabManager *)
{
    auto *page = new QLabel(tab.initialUrl);
    page->setObjectName(QStringLiteral("page%1").arg(tab.id));
    page->setProperty("showStartPage", tab.showStartPage);
    return page;
}

QByteArray pinnedFile(const QList<int> &ids)
{
    QByteArray records;
    for (int id : ids) {
        if (!records.isEmpty())
            records += ',';
        records += "{\"id\":" + QByteArray::number(id) + ",\"url\":\"https://t" + QByteArray::number(id) +
                   ".test/\",\"label\":\"L" + QByteArray::number(id) + "\",\"pinned\":true}";
    }
    return "{\"pinnedTabs\":[" + records + "]}";
}

QList<int> headerIds(BrowserTabManager *manager)
{
    QList<int> ids;
    for (TabHeader *header : manager->tabStrip()->headers())
        ids.append(header->tabId());
    return ids;
}

QList<int> storedPinnedIds()
{
    QList<int> ids;
    for (const PinnedTab &tab : PinnedTabsStore::pinnedTabs())
        ids.append(tab.id);
    return ids;
}
} // namespace

class TestTabManager : public QObject
{
    Q_OBJECT

    FavouritesStore m_favourites;
    std::unique_ptr<BrowserTabManager> m_manager;

    // No browser area, and a data folder holding only these pinned tabs.
    void freshStores(const QList<int> &pinned)
    {
        m_manager.reset();
        clearDataFolder();
        PinnedTabsStore::resetForTesting();
        DefaultUrlStore::resetForTesting();
        if (!pinned.isEmpty())
            writeFile(dataPath(QStringLiteral("pinned_tabs.json")), pinnedFile(pinned));
    }

    // Starts a browser area over `pinned` (written to the pinned tabs file) and waits for its spare.
    BrowserTabModel *start(const QList<int> &pinned, const std::optional<QString> &defaultUrl = std::nullopt)
    {
        freshStores(pinned);
        if (defaultUrl)
            DefaultUrlStore::setDefaultUrl(defaultUrl);
        m_manager = std::make_unique<BrowserTabManager>(BrowserAreaServices{m_favourites}, nullptr, fakePage);
        m_manager->resize(900, 600);
        m_manager->show();
        BrowserTabModel *model = m_manager->model();
        model->setSpareDelayMs(20);
        if (!QTest::qWaitFor([model] { return !model->isLoading() && model->spareTab().has_value(); }))
            return nullptr;
        return model;
    }

    // Waits until a queued selection or spare has happened.
    void settle() { QTest::qWait(60); }

private slots:
    void cleanup() { m_manager.reset(); }

    void startUp_data()
    {
        QTest::addColumn<QList<int>>("pinned");
        QTest::addColumn<QString>("defaultUrl");
        QTest::addColumn<QList<int>>("tabs");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("spare");
        QTest::addColumn<bool>("spareShowsStartPage");
        QTest::newRow("no pins, no default") << QList<int>{} << "" << QList<int>{1} << 1 << 2 << true;
        QTest::newRow("no pins, default set")
            << QList<int>{} << "https://chat.test/" << QList<int>{1} << 1 << 2 << false;
        QTest::newRow("pins 5 and 2") << QList<int>{5, 2} << "" << QList<int>{5, 2, 6} << 5 << 7 << true;
    }
    void startUp()
    {
        QFETCH(QList<int>, pinned);
        QFETCH(QString, defaultUrl);
        QFETCH(QList<int>, tabs);
        QFETCH(int, current);
        QFETCH(int, spare);
        QFETCH(bool, spareShowsStartPage);
        BrowserTabModel *model =
            start(pinned, defaultUrl.isEmpty() ? std::nullopt : std::optional<QString>(defaultUrl));
        QVERIFY(model);
        settle();
        QCOMPARE(model->tabIds(), tabs);
        QCOMPARE(headerIds(m_manager.get()), tabs);
        QCOMPARE(model->currentTabId(), current);
        QCOMPARE(model->spareTab()->id, spare);
        QCOMPARE(model->spareShowsStartPage(), std::optional<bool>(spareShowsStartPage));
        // A start without pins shows the start page whatever the default address.
        QCOMPARE(m_manager->pageOfTab(tabs.constLast())->property("showStartPage").toBool(), true);
        QCOMPARE(m_manager->shownPage(), m_manager->pageOfTab(current));
        QVERIFY(m_manager->pageOfTab(spare)); // built in advance
        if (!pinned.isEmpty()) {
            QCOMPARE(qobject_cast<QLabel *>(m_manager->pageOfTab(5))->text(), QStringLiteral("https://t5.test/"));
            QCOMPARE(model->tabHeaderStateById(5)->label, QStringLiteral("L5"));
            QVERIFY(model->tabHeaderStateById(5)->pinned);
        }
    }

    void pinnedTabsArriveInTurnsAndKeepTheirPlaceAndIds()
    {
        freshStores({5, 2, 9});
        m_manager = std::make_unique<BrowserTabManager>(BrowserAreaServices{m_favourites}, nullptr, fakePage);
        BrowserTabModel *model = m_manager->model();
        model->setSpareDelayMs(20);
        model->setPinnedSliceMs(0); // one pinned tab per turn
        // The user opens a tab while the pinned ones still come: it takes no stored id and stays
        // after them, and no pinned record is lost.
        QList<int> seenAtFirst;
        connect(model, &BrowserTabModel::tabOpened, this, [&](int id) {
            if (id == 5) {
                seenAtFirst = model->tabIds();
                model->openNewTab();
            }
        });
        QTRY_VERIFY(!model->isLoading() && model->spareTab().has_value());
        QCOMPARE(seenAtFirst, QList<int>{5});
        QCOMPARE(model->tabIds(), (QList<int>{5, 2, 9, 10, 11}));
        QCOMPARE(headerIds(m_manager.get()), (QList<int>{5, 2, 9, 10, 11}));
        QCOMPARE(storedPinnedIds(), (QList<int>{5, 2, 9}));
        QCOMPARE(model->spareTab()->id, 12);
    }

    // Pinned tabs at start: the headers come first, then the pages a turn each, the current tab's
    // first; a tab the user switches to before its turn gets its page at once.
    void pinnedTabsGetTheirPagesInTurns_data()
    {
        QTest::addColumn<int>("switchTo"); // 0: no switch
        QTest::addColumn<int>("closed");   // 0: none closed
        QTest::addColumn<QList<int>>("order");
        QTest::addColumn<int>("shown");
        QTest::newRow("left alone") << 0 << 0 << QList<int>{5, 2, 9, 7, 3, 10} << 5;
        QTest::newRow("a later tab chosen early") << 3 << 0 << QList<int>{5, 3, 2, 9, 7, 10} << 3;
        // Closing selects the tab before it, which gets its page then; the closed one never does.
        QTest::newRow("a waiting tab closed") << 0 << 7 << QList<int>{5, 9, 2, 3, 10} << 9;
    }
    void pinnedTabsGetTheirPagesInTurns()
    {
        QFETCH(int, switchTo);
        QFETCH(int, closed);
        QFETCH(QList<int>, order);
        QFETCH(int, shown);
        const QList<int> pinned{5, 2, 9, 7, 3};
        const QByteArray stored = pinnedFile(pinned);
        freshStores(pinned);

        QList<int> built;
        int builtThisTurn = 0;
        int mostInOneTurn = 0;
        QList<int> pagesWhenHeadersDone;
        bool switchedToHasPage = false;
        BrowserTabManager *manager = nullptr;
        const auto page = [&](const BrowserTab &tab, BrowserTabManager *area) {
            built.append(tab.id);
            if (tab.id != switchTo && tab.id != shown) {
                mostInOneTurn = std::max(mostInOneTurn, ++builtThisTurn);
                // Runs before the area's next turn: two pages in one turn are counted together.
                QTimer::singleShot(0, this, [&builtThisTurn] { builtThisTurn = 0; });
            }
            if (tab.id == 5 && shown != 5) {
                // The user picks or closes a tab while the pages still come: the tab shown then has
                // its page at once.
                QTimer::singleShot(0, area, [area, switchTo, closed, shown, &switchedToHasPage] {
                    if (switchTo)
                        area->model()->selectTab(switchTo);
                    else
                        area->model()->closeTab(closed);
                    switchedToHasPage = area->pageOfTab(shown) && area->shownPage() == area->pageOfTab(shown);
                });
            }
            return fakePage(tab, area);
        };
        m_manager = std::make_unique<BrowserTabManager>(BrowserAreaServices{m_favourites}, nullptr, page);
        manager = m_manager.get();
        BrowserTabModel *model = manager->model();
        model->setSpareDelayMs(60000); // the spare stays out of the way
        model->setPinnedSliceMs(1000); // every header in the first turn
        m_manager->resize(900, 600);
        m_manager->show();
        connect(model, &BrowserTabModel::tabOpened, this, [&](int id) {
            if (id == 10) {
                pagesWhenHeadersDone = built;
                QVERIFY(manager->isWaitingForPage(5));
            }
        });

        QTRY_COMPARE(built.size(), order.size());
        QVERIFY(pagesWhenHeadersDone.isEmpty()); // no page in the turn that adds the headers
        QCOMPARE(built, order);
        QCOMPARE(mostInOneTurn, 1);
        QCOMPARE(switchedToHasPage, shown != 5);
        QTRY_COMPARE(manager->shownPage(), manager->pageOfTab(shown));
        QList<int> open{5, 2, 9, 7, 3, 10};
        open.removeOne(closed);
        QCOMPARE(model->tabIds(), open);
        QCOMPARE(headerIds(manager), open);
        QCOMPARE(qobject_cast<QLabel *>(manager->pageOfTab(9))->text(), QStringLiteral("https://t9.test/"));
        if (!closed) {
            QCOMPARE(storedPinnedIds(), pinned);
            QCOMPARE(readFile(dataPath(u"pinned_tabs.json"_s)), stored);
        } else {
            QVERIFY(!manager->pageOfTab(closed) && !manager->isWaitingForPage(closed));
            QCOMPARE(storedPinnedIds(), (QList<int>{5, 2, 9, 3}));
        }
    }

    // The address of a pinned tab still waiting for its page leads to that tab, not to a new one.
    void aWaitingPinnedTabIsFoundByItsAddress()
    {
        freshStores({5, 2, 9});
        m_manager = std::make_unique<BrowserTabManager>(BrowserAreaServices{m_favourites}, nullptr, fakePage);
        BrowserTabManager *manager = m_manager.get();
        BrowserTabModel *model = manager->model();
        model->setSpareDelayMs(60000);
        model->setPinnedSliceMs(1000); // every header in the first turn, the pages after
        bool waited = false;
        connect(model, &BrowserTabModel::tabOpened, this, [&](int id) {
            if (id != 10)
                return;
            waited = manager->isWaitingForPage(9);
            manager->showUrlInTab(u"https://t9.test/"_s);
        });
        m_manager->resize(900, 600);
        m_manager->show();
        QTRY_VERIFY(waited);
        QCOMPARE(model->currentTabId(), 9);
        QTRY_COMPARE(manager->shownPage(), manager->pageOfTab(9));
        QCOMPARE(model->tabIds(), (QList<int>{5, 2, 9, 10}));
    }

    // A tab's page and a run of pinned headers are each a turn's work: one turn never does both.
    void aPageAndPinnedHeadersNeverShareATurn()
    {
        const QList<int> pinned{5, 2, 9, 7, 3, 4, 8};
        freshStores(pinned);
        // A zero timer fires once between two turns of the event loop: it counts them.
        int turn = 0;
        QTimer turns;
        connect(&turns, &QTimer::timeout, this, [&turn] { ++turn; });
        turns.start(0);
        QHash<int, int> pageTurn;
        QHash<int, int> headerTurn;
        const auto page = [&](const BrowserTab &tab, BrowserTabManager *area) {
            pageTurn.insert(tab.id, turn);
            return fakePage(tab, area);
        };
        m_manager = std::make_unique<BrowserTabManager>(BrowserAreaServices{m_favourites}, nullptr, page);
        BrowserTabModel *model = m_manager->model();
        model->setSpareDelayMs(60000);
        model->setPinnedSliceMs(0); // a header a turn, so pages and headers interleave
        connect(model, &BrowserTabModel::tabOpened, this, [&](int id) { headerTurn.insert(id, turn); });
        m_manager->resize(900, 600);
        m_manager->show();
        QTRY_VERIFY(std::all_of(pinned.cbegin(), pinned.cend(), [&](int id) { return pageTurn.contains(id); }));
        QCOMPARE(model->tabIds().mid(0, pinned.size()), pinned);
        for (int id : pinned) {
            const QList<int> headersWithIt = headerTurn.keys(pageTurn.value(id));
            QVERIFY2(std::none_of(headersWithIt.cbegin(), headersWithIt.cend(),
                                  [&](int header) { return pinned.contains(header); }),
                     qPrintable(u"page %1 came in a turn that added pinned headers"_s.arg(id)));
        }
    }

    void newTabsAndTheSpare()
    {
        BrowserTabModel *model = start({}, u"https://chat.test/"_s);
        QVERIFY(model);
        QWidget *sparePage = m_manager->pageOfTab(2);

        model->openNewTab(); // "+": takes the spare over, page and all
        settle();
        QCOMPARE(model->tabIds(), (QList<int>{1, 2}));
        QCOMPARE(m_manager->pageOfTab(2), sparePage);
        QCOMPARE(model->currentTabId(), 2);
        QVERIFY(QTest::qWaitFor([model] { return model->spareTab().has_value(); }));
        QCOMPARE(model->spareTab()->id, 3);
        QCOMPARE(model->spareShowsStartPage(), std::optional<bool>(false)); // the default address

        model->openNewTab(false, u"https://history.test/"_s); // never takes the spare
        settle();
        QCOMPARE(model->tabIds(), (QList<int>{1, 2, 4}));
        QCOMPARE(model->currentTabId(), 4);

        model->openStartPageTab(); // the spare follows the default address, so a new page is made
        settle();
        QCOMPARE(model->tabIds().size(), 4);
        QVERIFY(m_manager->pageOfTab(model->tabIds().constLast())->property("showStartPage").toBool());

        const int before = int(model->tabs().size());
        m_manager->showUrlInTab(QString());
        QCOMPARE(int(model->tabs().size()), before);
    }

    void closingSelectsTheNeighbour()
    {
        BrowserTabModel *model = start({});
        QVERIFY(model);
        for (int i = 0; i < 4; ++i)
            model->addTab(BrowserTabModel::AddOptions{false, u"https://x.test/"_s + QString::number(i), false, {}, {}});
        model->selectTab(1);
        const QList<int> ids = model->tabIds();
        QCOMPARE(ids.size(), 5);

        model->closeTab(ids.at(2));
        QCOMPARE(model->currentTabId(), ids.at(1));
        QVERIFY(!m_manager->pageOfTab(ids.at(2)));
        model->closeTab(ids.at(0));
        QCOMPARE(model->currentTabId(), ids.at(1));
        QCOMPARE(headerIds(m_manager.get()), (QList<int>{ids.at(1), ids.at(3), ids.at(4)}));

        model->closeTab(ids.at(1));
        model->closeTab(ids.at(3));
        model->closeTab(ids.at(4)); // the last one: a start page takes its place
        settle();
        QCOMPARE(model->tabs().size(), 1);
        QCOMPARE(model->currentTabId(), model->tabs().constFirst().id);
        QVERIFY(model->tabs().constFirst().showStartPage);
        QCOMPARE(m_manager->shownPage(), m_manager->pageOfTab(model->currentTabId()));
    }

    void closeOthersKeepsTheOtherKind()
    {
        BrowserTabModel *model = start({5, 2});
        QVERIFY(model);
        model->openNewTab();
        settle();
        const QList<int> all = model->tabIds(); // 5, 2, 6, 7
        QCOMPARE(all.size(), 4);

        model->closeOtherTabs(6, false);
        QCOMPARE(model->tabIds(), (QList<int>{5, 2, 6}));
        QCOMPARE(model->currentTabId(), 6);

        model->closeOtherTabs(5, true);
        QCOMPARE(model->tabIds(), (QList<int>{5, 6}));
        QCOMPARE(storedPinnedIds(), QList<int>{5});
        QCOMPARE(readFile(dataPath(u"pinned_tabs.json"_s)), pinnedFile({5}));
    }

    void pinningKeepsPinnedTabsFirst()
    {
        BrowserTabModel *model = start({1, 2});
        QVERIFY(model);
        model->addTab(BrowserTabModel::AddOptions{false, u"https://four.test/"_s, false, 4, {}});
        QCOMPARE(model->tabIds(), (QList<int>{1, 2, 3, 4}));

        model->pinTab(4, u"https://four.test/"_s);
        QCOMPARE(model->tabIds(), (QList<int>{1, 2, 4, 3}));
        QCOMPARE(headerIds(m_manager.get()), (QList<int>{1, 2, 4, 3}));
        QCOMPARE(storedPinnedIds(), (QList<int>{1, 2, 4}));
        QVERIFY(readFile(dataPath(u"pinned_tabs.json"_s)).contains("{\"id\":4,\"url\":\"https://four.test/\""));

        // An unpinned tab dragged in front of the pinned ones goes back behind them.
        model->reorderTabs(3, 0);
        QCOMPARE(model->tabIds(), (QList<int>{1, 2, 4, 3}));
        model->reorderTabs(2, 0); // pinned tabs move among themselves
        QCOMPARE(model->tabIds(), (QList<int>{4, 1, 2, 3}));
        QCOMPARE(storedPinnedIds(), (QList<int>{4, 1, 2}));
        model->reorderTabs(4, 0); // the "+" button stays put
        QCOMPARE(model->tabIds(), (QList<int>{4, 1, 2, 3}));

        // Unpinning leaves the tab in place and clears its label.
        model->saveTabLabel(1, u"  "_s);
        QCOMPARE(model->tabHeaderStateById(1)->label, u"L1"_s);
        model->unpinTab(1);
        QCOMPARE(model->tabIds(), (QList<int>{4, 1, 2, 3}));
        QCOMPARE(model->tabHeaderStateById(1)->label, QString());
        QCOMPARE(storedPinnedIds(), (QList<int>{4, 2}));
    }

    void headersShowStatusAndPinState()
    {
        BrowserTabModel *model = start({5});
        QVERIFY(model);
        settle();
        TabHeader *pinned = m_manager->tabStrip()->header(5);
        TabHeader *plain = m_manager->tabStrip()->header(6);
        QCOMPARE(pinned->shownText(), u"L5"_s); // current pinned tab with a label
        QVERIFY(!pinned->hasCloseButton());
        QCOMPARE(plain->shownText(), u"New Tab"_s);
        QVERIFY(plain->hasCloseButton());
        // The placeholder follows a language change; a page's own title would not.
        LiveAppearance::setLanguage(LocaleCode::es);
        QCOMPARE(plain->shownText(), u"Nueva pestaña"_s);
        model->setPageTitle(6, u"Chat"_s);
        LiveAppearance::setLanguage(LocaleCode::en);
        QCOMPARE(plain->shownText(), u"Chat"_s);

        model->tabHeaderStateById(6)->answeringStatus = AnsweringStatus::answered;
        model->notifyHeaderChanged(6);
        QCOMPARE(plain->ringColour(), QColor(76, 175, 80));
        model->tabHeaderStateById(5)->answeringStatus = AnsweringStatus::answering;
        model->notifyHeaderChanged(5);
        QCOMPARE(pinned->ringColour(), QColor(255, 152, 0));

        model->selectTab(6); // selecting an answered tab clears its ring
        QCOMPARE(model->tabHeaderStateById(6)->answeringStatus, AnsweringStatus::idle);
        QCOMPARE(plain->ringColour().alpha(), 0);
        QCOMPARE(pinned->shownText(), QString()); // pinned and not current: the ring only
        QCOMPARE(pinned->targetOpacity(), 0.5);
    }

    // The strip's thumb shows over a tab and while the strip scrolls, and fades off a tab after.
    void theStripsThumbShowsOverATabAndWhileScrolling()
    {
        QCursor::setPos(2000, 2000); // off the window
        BrowserTabModel *model = start({});
        QVERIFY(model);
        for (int i = 0; i < 12; ++i)
            model->openNewTab();
        TabStrip *strip = m_manager->tabStrip();
        QTRY_COMPARE(strip->headers().size(), 13);
        QScrollBar *bar = strip->scrollArea()->horizontalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum()); // scrolled to the new tab
        QTRY_VERIFY(!strip->thumbShown());

        QWheelEvent wheel(QPointF(10, 10), strip->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip->scrollArea()->viewport(), &wheel);
        QVERIFY(bar->value() < bar->maximum());
        QVERIFY(strip->thumbShown());
        QTRY_VERIFY(!strip->thumbShown());

        TabHeader *header = strip->headers().constLast();
        QTest::mouseMove(header, QPoint(5, 5));
        QTRY_VERIFY(header->underMouse());
        QVERIFY(strip->thumbShown());
        QTest::mouseMove(m_manager.get(), QPoint(450, 400));
        QTRY_VERIFY(!header->underMouse());
        QVERIFY(!strip->thumbShown());
    }
};

QTEST_MAIN(TestTabManager)
#include "tst_tabmanager.moc"
