/*
 * Checks how computeHomeLayout sizes and places the sidebar, projects panel, history panel,
 * browser area and drag handles, and how HomeLayout's static helpers turn a handle drag into a new
 * ratio. Each `*_data` slot fills a Qt Test table with LayoutRepository settings, a scale and
 * expected numbers, and the slot of the same name fetches one row at a time, computes a layout and
 * compares the results. The two helpers in the anonymous namespace build every input. Which panels
 * are shown and on which side picks one of the arrangements A to F, and each row asserts the
 * arrangement or geometry it expects.
 */
#include "shell/HomeLayout.h"

#include <QtTest>

// Lets LayoutRepository be stored in a QVariant, which QTest::addColumn and QFETCH need for the
// "layout" column.
Q_DECLARE_METATYPE(LayoutRepository)

namespace {
// The defaults 0.3, 0.2 and 0.2 are the ratios that the unnamed rows such as "A" and "B" expect to
// produce 240-wide columns and a 239.4-tall projects panel.
LayoutRepository record(bool showLeft, bool showHistory, bool onTheRight, double lh = 0.3, double lw = 0.2,
                        double rw = 0.2)
{
    LayoutRepository r;
    r.showLeft = showLeft;
    r.showHistory = showHistory;
    r.onTheRight = onTheRight;
    r.leftHeightRatio = lh;
    r.leftWidthRatio = lw;
    r.rightWidthRatio = rw;
    return r;
}

// Uses a fixed 1200 by 800 window, and scale multiplies both extra arguments. The expected edges
// put the projects panel at x 44, which is 42 plus 2. The previous layout carries only a history
// width, which arrangement C reuses.
HomeLayout at1200x800(const LayoutRepository &r, double scale, double previousHistoryWidth = 50)
{
    HomeLayout previous;
    previous.historyPanelWidth = previousHistoryWidth;
    return computeHomeLayout(r, 1200, 800, 42 * scale, 2 * scale, previous);
}
} // namespace

class TestHomeLayout : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data()
    {
        QTest::addColumn<LayoutRepository>("layout");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("arrangement");
        // leftPanelWidth, leftPanelHeight, historyPanelWidth, historyPanelHeight, browserAreaWidth
        QTest::addColumn<QList<double>>("sizes");

        // 0.2 * 1200 = 240 wide, 0.3 * (800 - 2) = 239.4 tall, the history panel gets the
        // remaining 558.6, and the browser gets 1200 - 42 - 240 - 2 - 2 = 914.
        QTest::newRow("A") << record(true, true, false) << 1.0 << int(HomeLayout::A)
                           << QList<double>{240, 239.4, 240, 558.6, 914};
        QTest::newRow("A 1.2") << record(true, true, false) << 1.2 << int(HomeLayout::A)
                               << QList<double>{240, 239.28, 240, 558.32, 904.8};
        // A width ratio of 1 would ask for 1200, so the column stops where the browser keeps 220:
        // 1200 - 42 - 4 - 220 = 934.
        QTest::newRow("A column limited by the browser's room")
            << record(true, true, false, 0.3, 1) << 1.0 << int(HomeLayout::A)
            << QList<double>{934, 239.4, 934, 558.6, 220};
        // 0.05 * 798 = 39.9 is raised to 100, leaving 698 for the history panel.
        QTest::newRow("A projects panel at least 100 tall")
            << record(true, true, false, 0.05) << 1.0 << int(HomeLayout::A) << QList<double>{240, 100, 240, 698, 914};
        QTest::newRow("A history height never negative")
            << record(true, true, false, 1.5) << 1.0 << int(HomeLayout::A) << QList<double>{240, 1197, 240, 0, 914};
        // Three 2-wide gaps here: 42 + 2 + 240 + 2 + 672 + 2 + 240 = 1200.
        QTest::newRow("B") << record(true, true, true) << 1.0 << int(HomeLayout::B)
                           << QList<double>{240, 800, 240, 800, 672};
        QTest::newRow("B 1.2") << record(true, true, true) << 1.2 << int(HomeLayout::B)
                               << QList<double>{240, 800, 240, 800, 662.4};
        QTest::newRow("B history at least 50") << record(true, true, true, 0.3, 0.2, 0.02) << 1.0 << int(HomeLayout::B)
                                               << QList<double>{240, 800, 50, 800, 862};
        // 0.9 * 1200 = 1080 exceeds the 932 left after the sidebar, the gaps and the browser's
        // 220. The column drops to 50 and the history panel takes the remaining 882.
        QTest::newRow("B history gives way so the column keeps 50")
            << record(true, true, true, 0.3, 0.2, 0.9) << 1.0 << int(HomeLayout::B)
            << QList<double>{50, 800, 882, 800, 220};
        // The 333 comes from the previous layout that sizes() passes in, not from the right width
        // ratio.
        QTest::newRow("C keeps the history width")
            << record(true, false, true) << 1.0 << int(HomeLayout::C) << QList<double>{240, 800, 333, 800, 914};
        QTest::newRow("C column at least 50") << record(true, false, false, 0.3, 0.01) << 1.0 << int(HomeLayout::C)
                                              << QList<double>{50, 800, 333, 800, 1104};
        QTest::newRow("C 1.2 ratio 1") << record(true, false, false, 0.3, 1) << 1.2 << int(HomeLayout::C)
                                       << QList<double>{924.8, 800, 333, 800, 220};
        // With no projects panel, the history panel fills the left column, so both width fields
        // report 240 and both height fields report 800.
        QTest::newRow("D") << record(false, true, false) << 1.0 << int(HomeLayout::D)
                           << QList<double>{240, 800, 240, 800, 914};
        QTest::newRow("D 1.2") << record(false, true, false) << 1.2 << int(HomeLayout::D)
                               << QList<double>{240, 800, 240, 800, 904.8};
        QTest::newRow("D column limited by the browser's room")
            << record(false, true, false, 0.3, 1) << 1.0 << int(HomeLayout::D)
            << QList<double>{934, 800, 934, 800, 220};
        QTest::newRow("E") << record(false, true, true) << 1.0 << int(HomeLayout::E)
                           << QList<double>{240, 800, 240, 800, 914};
        // Unlike arrangement B, 0.02 * 1200 = 24 is kept as is.
        QTest::newRow("E no minimum width") << record(false, true, true, 0.3, 0.2, 0.02) << 1.0 << int(HomeLayout::E)
                                            << QList<double>{240, 800, 24, 800, 1130};
        // Only the sidebar and the browser show, 1200 - 42 - 2 = 1156. The widths read 50 whatever
        // the ratios, as the 0.9 ratios in the next row show.
        QTest::newRow("F") << record(false, false, true) << 1.0 << int(HomeLayout::F)
                           << QList<double>{50, 800, 50, 800, 1156};
        QTest::newRow("F 1.2") << record(false, false, false, 0.9, 0.9, 0.9) << 1.2 << int(HomeLayout::F)
                               << QList<double>{50, 800, 50, 800, 1147.2};
    }
    void sizes()
    {
        QFETCH(LayoutRepository, layout);
        QFETCH(double, scale);
        QFETCH(int, arrangement);
        QFETCH(QList<double>, sizes);
        // 333 differs from the 50 that at1200x800 uses by default, so the C rows can show that the
        // previous width is carried over.
        const HomeLayout l = at1200x800(layout, scale, 333);
        QCOMPARE(int(l.arrangement), arrangement);
        const QList<double> got{l.leftPanelWidth, l.leftPanelHeight, l.historyPanelWidth, l.historyPanelHeight,
                                l.browserAreaWidth};
        // Compares within 1e-9 instead of exactly because products such as 0.3 * 798 are not exact
        // in binary. The message gives the index and 12 digits.
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(qAbs(got[i] - sizes[i]) < 1e-9,
                     qPrintable(QString::number(i) + QStringLiteral(": ") + QString::number(got[i], 'g', 12)));
    }

    // At the smallest window, with ratios at the ends of their drag ranges, every shown area keeps
    // a usable width and none lies under another.
    void minimumWindow_data()
    {
        QTest::addColumn<LayoutRepository>("layout");
        QTest::addColumn<double>("scale");
        // leftPanelWidth, leftPanelHeight, historyPanelWidth, historyPanelHeight, browserAreaWidth
        QTest::addColumn<QList<double>>("sizes");
        // 400 - 42 - 6 - 220 leaves 132 for the two columns. The history panel keeps 0.2 * 400 =
        // 80 and the left column takes the remaining 52.
        QTest::newRow("B defaults") << record(true, true, true) << 1.0 << QList<double>{52, 600, 80, 600, 220};
        QTest::newRow("B widest history")
            << record(true, true, true, 0.3, 0.2, 0.4) << 1.0 << QList<double>{50, 600, 82, 600, 220};
        // At scale 1.5 the sidebar is 63 and the gaps are 3, so 400 - 63 - 9 - 220 = 108, split as
        // 50 and 58.
        QTest::newRow("B widest history 1.5")
            << record(true, true, true, 0.3, 0.2, 0.4) << 1.5 << QList<double>{50, 600, 58, 600, 220};
        QTest::newRow("B widest column") << record(true, true, true, 0.3, 0.95, 0.05) << 1.0
                                         << QList<double>{82, 600, 50, 600, 220};
        // 400 - 42 - 4 - 220 = 134 wide, and the heights are 0.3 * 598 = 179.4 and 418.6.
        QTest::newRow("A widest column") << record(true, true, false, 0.3, 0.95) << 1.0
                                         << QList<double>{134, 179.4, 134, 418.6, 220};
        QTest::newRow("C widest column") << record(true, false, true, 0.3, 0.95) << 1.0
                                         << QList<double>{134, 600, 50, 600, 220};
        QTest::newRow("D widest column") << record(false, true, false, 0.3, 0.95) << 1.0
                                         << QList<double>{134, 600, 134, 600, 220};
        // 0.4 * 400 = 160 is kept, and the browser shrinks to 194, below the 220 that the other
        // rows keep.
        QTest::newRow("E widest history")
            << record(false, true, true, 0.3, 0.2, 0.4) << 1.0 << QList<double>{80, 600, 160, 600, 194};
        QTest::newRow("F") << record(false, false, false) << 1.0 << QList<double>{50, 600, 50, 600, 356};
    }
    void minimumWindow()
    {
        QFETCH(LayoutRepository, layout);
        QFETCH(double, scale);
        QFETCH(QList<double>, sizes);
        // No previous layout is passed here, unlike at1200x800.
        const HomeLayout l = computeHomeLayout(layout, 400, 600, 42 * scale, 2 * scale);
        const QList<double> got{l.leftPanelWidth, l.leftPanelHeight, l.historyPanelWidth, l.historyPanelHeight,
                                l.browserAreaWidth};
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(qAbs(got[i] - sizes[i]) < 1e-9,
                     qPrintable(QString::number(i) + QStringLiteral(": ") + QString::number(got[i], 'g', 12)));

        // The sidebar sits at index 0, which the width check below skips. Hidden panels are left
        // out, so only visible areas are tested for containment and overlap.
        QList<QRectF> shown{l.sidebarRect(), l.browserAreaRect()};
        if (l.showsProjectsPanel())
            shown.append(l.projectsPanelRect());
        if (l.showsHistoryPanel())
            shown.append(l.historyPanelRect());
        const QRectF window(0, 0, 400, 600);
        for (int i = 0; i < shown.size(); ++i) {
            QVERIFY2(window.contains(shown[i]), qPrintable(QString::number(i)));
            if (i > 0)
                QVERIFY2(shown[i].width() >= HomeLayout::minPanelWidth, qPrintable(QString::number(i)));
            // Compares each pair once, checking every earlier area against the current one.
            for (int j = 0; j < i; ++j)
                QVERIFY2(!shown[i].intersects(shown[j]), qPrintable(QStringLiteral("%1 over %2").arg(i).arg(j)));
        }
    }

    // Left edges of the projects panel, history panel, browser area and the three handles (height
    // handle: its top); hidden ones are parked far outside the window.
    void placements_data()
    {
        QTest::addColumn<LayoutRepository>("layout");
        QTest::addColumn<QList<double>>("edges");
        const double off = HomeLayout::offscreen;
        // The height handle's top is the projects panel's bottom, 239.4, and the browser starts at
        // 44 + 240 + 2 = 286.
        QTest::newRow("A") << record(true, true, false) << QList<double>{44, 44, 286, 239.4, 284, off};
        // The history panel starts at 1200 - 240 = 960, with the right handle 2 before it.
        QTest::newRow("B") << record(true, true, true) << QList<double>{44, 960, 286, off, 284, 958};
        QTest::newRow("C") << record(true, false, false) << QList<double>{44, off, 286, off, 284, off};
        QTest::newRow("D") << record(false, true, false) << QList<double>{off, 44, 286, off, 284, off};
        QTest::newRow("E") << record(false, true, true) << QList<double>{off, 960, 44, off, off, 958};
        QTest::newRow("F") << record(false, false, false) << QList<double>{off, off, 44, off, off, off};
    }
    void placements()
    {
        QFETCH(LayoutRepository, layout);
        QFETCH(QList<double>, edges);
        const HomeLayout l = at1200x800(layout, 1.0);
        const QList<double> got{l.projectsPanelRect().left(),   l.historyPanelRect().left(),
                                l.browserAreaRect().left(),     l.leftHeightHandleRect().top(),
                                l.leftWidthHandleRect().left(), l.rightWidthHandleRect().left()};
        for (int i = 0; i < got.size(); ++i)
            QVERIFY2(qFuzzyCompare(got[i], edges[i]),
                     qPrintable(QString::number(i) + QStringLiteral(": ") + QString::number(got[i], 'g', 12)));
        // Treats a positive left edge as shown, so this holds only while offscreen is not
        // positive.
        if (l.showsProjectsPanel() != (edges[0] > 0) || l.showsHistoryPanel() != (edges[1] > 0))
            QFAIL("shown flags disagree with the placement");
        // The history panel in A sits below the projects panel and its handle.
        if (l.arrangement == HomeLayout::A)
            QCOMPARE(l.historyPanelRect().top(), 241.4);
        // The rightmost shown area ends at the window's edge.
        const double right = l.arrangement == HomeLayout::B || l.arrangement == HomeLayout::E
                                 ? l.historyPanelRect().right()
                                 : l.browserAreaRect().right();
        // In B and E the history panel is rightmost, 960 + 240. Elsewhere the browser area is.
        QCOMPARE(right, 1200.0);
    }

    void dragRatios_data()
    {
        QTest::addColumn<int>("handle");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("pointer");
        QTest::addColumn<double>("extent"); // W, or H for the height handle
        QTest::addColumn<double>("expected");
        // (404 - 284) / 1200 = 0.1 is added to 0.2.
        QTest::newRow("left width moves with the pointer") << 0 << 0.2 << 284.0 << 404.0 << 1200.0 << 0.3;
        // 0.2 - 284 / 1200 is negative, so the ratio floors at 0.05. That is 60 px, already above
        // 50.
        QTest::newRow("left width stops at 5%") << 0 << 0.2 << 284.0 << 0.0 << 1200.0 << 0.05;
        // 5% of 400 is only 20 px, so the 50 px floor applies: 50 / 400 = 0.125.
        QTest::newRow("left width stops at 50 px when more") << 0 << 0.2 << 100.0 << 0.0 << 400.0 << 0.125;
        QTest::newRow("left width at most 95%") << 0 << 0.2 << 284.0 << 1200.0 << 1200.0 << 0.95;
        // The height helper takes the handle thickness 2 and divides by 800 - 2 = 798. Dragging to
        // 0 floors the panel at 100 px.
        QTest::newRow("left height keeps 100 px") << 1 << 0.3 << 239.4 << 0.0 << 800.0 << 100.0 / 798;
        QTest::newRow("left height moves with the pointer") << 1 << 0.3 << 239.4 << 399.0 << 800.0 << 0.3 + 159.6 / 798;
        QTest::newRow("left height at most 95%") << 1 << 0.3 << 239.4 << 800.0 << 800.0 << 0.95;
        // The sign is reversed for the right handle: moving from 958 to 838 adds 120 / 1200 = 0.1.
        QTest::newRow("right width: leftwards widens") << 2 << 0.2 << 958.0 << 838.0 << 1200.0 << 0.3;
        QTest::newRow("right width at most 40%") << 2 << 0.2 << 958.0 << 358.0 << 1200.0 << 0.4;
        // 0.2 - 242 / 1200 is negative, so the ratio floors at 0.05.
        QTest::newRow("right width down to 5%") << 2 << 0.2 << 958.0 << 1200.0 << 1200.0 << 0.05;
    }
    void dragRatios()
    {
        QFETCH(int, handle);
        QFETCH(double, ratio);
        QFETCH(double, start);
        QFETCH(double, pointer);
        QFETCH(double, extent);
        QFETCH(double, expected);
        // handle 0 selects the left width helper, 1 the left height helper, and any other value
        // the right width helper.
        double r = 0;
        if (handle == 0)
            r = HomeLayout::leftWidthRatioAfterDrag(ratio, start, pointer, extent);
        else if (handle == 1)
            r = HomeLayout::leftHeightRatioAfterDrag(ratio, start, pointer, extent, 2);
        else
            r = HomeLayout::rightWidthRatioAfterDrag(ratio, start, pointer, extent);
        QVERIFY2(qAbs(r - expected) < 1e-9, qPrintable(QString::number(r, 'g', 12)));
    }
};

// Runs the tests with a QCoreApplication, since layout computation needs no widgets.
QTEST_GUILESS_MAIN(TestHomeLayout)
#include "tst_homelayout.moc"
