/*
 * Tests the start page widget: its AI platform tiles, the search field and tile area widths, the
 * product title at narrow widths, the default URL set from a tile's name button, and the
 * favourites section. QtTest runs init before every test, so each test starts with an empty data
 * folder, no stored default URL and an empty favourites list. The favourites store is one member
 * that every page shares, so a change to it shows up on a page that is already built.
 */
#include "TestSupport.h"
#include "browser/AiPlatforms.h"
#include "browser/DefaultUrlStore.h"
#include "browser/FavouritesStore.h"
#include "browser/ui/AiPlatformTile.h"
#include "browser/ui/FavouritesSection.h"
#include "browser/ui/StartPage.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestStartPage : public QObject
{
    Q_OBJECT
    FavouritesStore m_favourites;

private slots:
    // The data folder is cleared before the stores are reset, so a reset cannot read a file left
    // behind by the previous test.
    void init()
    {
        TestSupport::clearDataFolder();
        DefaultUrlStore::resetForTesting();
        m_favourites.setFavouriteUrls({});
    }

    void aStartPageMadeBeforeTheListHasNoTiles()
    {
        // The page is built while the platform list is empty, and loading the list afterwards and
        // refreshing must still leave it with no tiles.
        AiPlatforms::setForTesting({});
        StartPage page(1, m_favourites, nullptr, nullptr);
        AiPlatforms::load();
        page.refresh();
        QVERIFY(page.tiles().isEmpty());
    }

    void servicesInOrderWithoutTheApp()
    {
        AiPlatforms::load();
        const QList<AiPlatform> all = AiPlatforms::all();
        QCOMPARE(all.size(), 16);
        for (const AiPlatform &p : all)
            QVERIFY2(p.iconSvg && p.iconSvg->contains(u"<svg"_s), qPrintable(p.name));
        StartPage page(1, m_favourites, nullptr, nullptr);
        // The list holds 16 entries but only 15 get a tile; going by the test's name, the app's
        // own entry is the one left out.
        QCOMPARE(page.tiles().size(), 15);
        QCOMPARE(page.tiles().constFirst()->platform().name, u"Claude"_s);
        QCOMPARE(page.tiles().constLast()->platform().name, u"z.ai"_s);

        // At 1000 wide the widths are 800 and 900, but at 2000 wide they reach only 1200 and 1250,
        // so they do not grow in proportion to the page.
        page.resize(1000, 700);
        QCOMPARE(page.searchFieldWidth(), 800);
        QCOMPARE(page.tileAreaWidth(), 900);
        page.resize(2000, 700);
        QCOMPARE(page.searchFieldWidth(), 1200);
        QCOMPARE(page.tileAreaWidth(), 1250);
    }

    // In a narrow tab the product title is shown whole, smaller, and grows back in a wide one.
    void titleIsWholeAtAnyWidth()
    {
        StartPage page(1, m_favourites, nullptr, nullptr);
        QLabel *title = nullptr;
        // The title is found by its text, because the test has no other handle on it.
        for (QLabel *label : page.findChildren<QLabel *>()) {
            if (label->text() == u"Tavrelune"_s)
                title = label;
        }
        QVERIFY(title);
        page.resize(1000, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const int wide = title->font().pixelSize();
        // At 180 and then 70 pixels the whole title must still fit, so its font has to shrink.
        for (const int width : {180, 70}) {
            page.resize(width, 600);
            QVERIFY2(title->fontMetrics().horizontalAdvance(title->text()) <= width,
                     qPrintable(QString::number(width)));
        }
        page.resize(1000, 700);
        QCOMPARE(title->font().pixelSize(), wide);
    }

    void theNameSetsAndCancelsTheDefault()
    {
        AiPlatforms::load();
        StartPage page(1, m_favourites, nullptr, nullptr);
        // Index 2 is expected to be Gemini, given the load order checked above, where Claude comes
        // first.
        AiPlatformTile *gemini = page.tiles().at(2);
        QCOMPARE(gemini->platform().name, u"Gemini"_s);
        QCOMPARE(gemini->nameTooltip(), u"Set Default URL"_s);

        // The first click stores this tile's start URL as the default and marks the tile in bold,
        // while every other tile still offers to set it.
        gemini->nameButton()->click();
        QCOMPARE(DefaultUrlStore::userDefaultUrl(), std::optional<QString>(gemini->platform().startUrl));
        QVERIFY(gemini->isDefault());
        QCOMPARE(gemini->nameTooltip(), u"Cancel Default URL"_s);
        QVERIFY(gemini->nameButton()->font().bold());
        for (AiPlatformTile *other : page.tiles()) {
            if (other != gemini)
                QCOMPARE(other->nameTooltip(), u"Set Default URL"_s);
        }

        // A second click on the same tile clears the stored default entirely, so the value becomes
        // nullopt rather than an empty string.
        gemini->nameButton()->click();
        QCOMPARE(DefaultUrlStore::userDefaultUrl(), std::nullopt);
        QVERIFY(!gemini->isDefault());
    }

    void favouritesFollowTheList()
    {
        StartPage page(1, m_favourites, nullptr, nullptr);
        // The page must be shown first, because a child widget cannot report itself visible while
        // its parent is hidden.
        page.show();
        QVERIFY(!page.favouritesSection()->isVisible());
        // Adding or removing a favourite shows or hides the section with no refresh call, so the
        // page follows the store's changes.
        m_favourites.addFavourite(u"https://www.bing.com/"_s);
        QVERIFY(page.favouritesSection()->isVisible());
        QCOMPARE(page.favouritesSection()->rowCount(), 1);
        m_favourites.removeFavourite(u"https://www.bing.com/"_s);
        QVERIFY(!page.favouritesSection()->isVisible());
    }
};

QTEST_MAIN(TestStartPage)
#include "tst_startpage.moc"
