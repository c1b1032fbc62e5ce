/*
 * Turns the layout record's flags and ratios into pixel sizes for the home page areas, then places
 * each area's rectangle from those sizes. computeHomeLayout picks the arrangement, sizes the left
 * column, history panel and browser for it and clamps each size at zero. The rect methods add up
 * the sidebar, separators and earlier widths from the left and park hidden areas at offscreen. The
 * drag helpers turn a pointer move into a new ratio for the record, which the next
 * computeHomeLayout reads.
 */
#include "shell/HomeLayout.h"

#include <algorithm>

// Both panels shown gives A or B, projects only gives C, history only gives D or E, neither gives
// F; onTheRight matters only while the history panel is shown.
HomeLayout::Arrangement HomeLayout::arrangementOf(const LayoutRepository &layout)
{
    if (layout.showLeft && layout.showHistory)
        return layout.onTheRight ? B : A;
    if (layout.showLeft)
        return C;
    if (layout.showHistory)
        return layout.onTheRight ? E : D;
    return F;
}

HomeLayout computeHomeLayout(const LayoutRepository &layout, double W, double H, double S, double g,
                             const HomeLayout &previous)
{
    // Extreme ratios or a tiny window would give negative sizes; areas then shrink to nothing and
    // later formulas see the clamped value, so the areas still line up.
    const auto atLeastZero = [](double v) { return std::max(0.0, v); };

    HomeLayout l;
    l.width = W;
    l.height = H;
    l.sidebarWidth = S;
    l.separator = g;
    l.arrangement = HomeLayout::arrangementOf(layout);
    // Arrangements C and A keep or overwrite this as their case says; in C it is never set again,
    // so the previous width carries over.
    l.historyPanelWidth = previous.historyPanelWidth;
    l.leftPanelHeight = H;
    l.historyPanelHeight = H;

    // A ratio of 0.02 in a 1000 px window gives 20 px, which is raised to 50.
    l.leftPanelWidth = std::max(HomeLayout::minPanelWidth, layout.leftWidthRatio * W);
    // The browser keeps its room while the left column shrinks; the maximum wins, even below 50.
    const auto clampLeftPanelWidth = [&](double maximum) {
        // With W 1000, S 60 and g 4, arrangement A passes 712, so a left column of 800 becomes 712
        // and the browser gets 1000 - 60 - 4 - 712 - 4 = 220.
        l.leftPanelWidth = atLeastZero(std::min(std::max(l.leftPanelWidth, HomeLayout::minPanelWidth), maximum));
    };

    switch (l.arrangement) {
    case HomeLayout::A:
        clampLeftPanelWidth(W - S - g - HomeLayout::minBrowserRoom - g);
        l.historyPanelWidth = l.leftPanelWidth;
        l.browserAreaWidth = W - S - g - l.leftPanelWidth - g;
        // The height ratio is taken of H - g and the history panel gets the rest: H 800, g 4 and
        // ratio 0.5 give 398 and 398. The left height has no upper cap, so the history height can
        // go negative here and is clamped below.
        l.leftPanelHeight = atLeastZero(std::max(HomeLayout::minLeftPanelHeight, layout.leftHeightRatio * (H - g)));
        l.historyPanelHeight = H - g - l.leftPanelHeight;
        break;
    case HomeLayout::B: {
        l.historyPanelWidth = atLeastZero(std::max(HomeLayout::minPanelWidth, layout.rightWidthRatio * W));
        // A wide history panel would push the projects panel under its minimum (to nothing in a
        // narrow window); the history panel gives way first, while both can keep their minimum.
        const double panelsRoom = W - S - g - HomeLayout::minBrowserRoom - g - g;
        // With W 500, S 60 and g 4 the room is 208; a history width of 200 would leave 8, so it
        // becomes 158, and the left column's maximum below is then exactly 50.
        if (panelsRoom - l.historyPanelWidth < HomeLayout::minPanelWidth && panelsRoom >= 2 * HomeLayout::minPanelWidth)
            l.historyPanelWidth = panelsRoom - HomeLayout::minPanelWidth;
        clampLeftPanelWidth(W - S - g - HomeLayout::minBrowserRoom - g - l.historyPanelWidth - g);
        // The browser takes what is left after the left column, the history panel and three
        // separators.
        l.browserAreaWidth = W - S - g - l.leftPanelWidth - g - l.historyPanelWidth - g;
        break;
    }
    case HomeLayout::C:
        clampLeftPanelWidth(W - S - g - HomeLayout::minBrowserRoom - g);
        l.browserAreaWidth = W - S - g - l.leftPanelWidth - g;
        break;
    case HomeLayout::D:
        // The same left column as in A: a wide one would hide the browser entirely.
        clampLeftPanelWidth(W - S - g - HomeLayout::minBrowserRoom - g);
        // In D the history panel takes the left column's width, which is why the left width handle
        // and the browser's left edge use historyPanelWidth in D.
        l.historyPanelWidth = l.leftPanelWidth;
        l.browserAreaWidth = W - S - g - l.historyPanelWidth - g;
        break;
    case HomeLayout::E:
        // Unlike B, there is no minimum and no cap for the browser's room here; a large ratio can
        // push the browser width negative, and it is clamped to zero below.
        l.historyPanelWidth = atLeastZero(layout.rightWidthRatio * W);
        l.browserAreaWidth = W - S - g - l.historyPanelWidth - g;
        break;
    case HomeLayout::F:
        // Both panels are hidden; their widths are set to the minimum, and the browser takes
        // everything right of the sidebar and one separator.
        l.leftPanelWidth = HomeLayout::minPanelWidth;
        l.historyPanelWidth = HomeLayout::minPanelWidth;
        l.browserAreaWidth = W - S - g;
        break;
    }
    // Each size any case computed as a difference ends at zero or more, whatever the ratios and
    // window size.
    l.browserAreaWidth = atLeastZero(l.browserAreaWidth);
    l.historyPanelHeight = atLeastZero(l.historyPanelHeight);
    l.leftPanelHeight = atLeastZero(l.leftPanelHeight);
    return l;
}

QRectF HomeLayout::sidebarRect() const
{
    return {0, 0, sidebarWidth, height};
}

QRectF HomeLayout::projectsPanelRect() const
{
    // A hidden projects panel keeps its size but is moved to offscreen on both axes.
    if (!showsProjectsPanel())
        return {offscreen, offscreen, leftPanelWidth, leftPanelHeight};
    return {sidebarWidth + separator, 0, leftPanelWidth, leftPanelHeight};
}

QRectF HomeLayout::historyPanelRect() const
{
    const double S = sidebarWidth, g = separator;
    // C and F leave left at offscreen; only A moves the panel down, below the left column and a
    // separator.
    double left = offscreen, top = 0;
    switch (arrangement) {
    case A:
        left = S + g;
        top = leftPanelHeight + g;
        break;
    case B:
        left = S + g + leftPanelWidth + g + browserAreaWidth + g;
        break;
    case D:
        left = S + g;
        break;
    case E:
        left = S + g + browserAreaWidth + g;
        break;
    case C:
    case F:
        break;
    }
    return {left, top, historyPanelWidth, historyPanelHeight};
}

QRectF HomeLayout::browserAreaRect() const
{
    const double S = sidebarWidth, g = separator;
    // The browser starts after the projects column, after the history column in D, or right after
    // the sidebar and one separator.
    double left = S + g;
    if (showsProjectsPanel())
        left = S + g + leftPanelWidth + g;
    else if (arrangement == D)
        left = S + g + historyPanelWidth + g;
    return {left, 0, browserAreaWidth, height};
}

QRectF HomeLayout::leftHeightHandleRect() const
{
    // This handle exists only in A, where it fills the separator gap between the projects panel
    // and the history panel below it.
    const double top = arrangement == A ? leftPanelHeight : offscreen;
    return {sidebarWidth + separator, top, leftPanelWidth, separator};
}

QRectF HomeLayout::leftWidthHandleRect() const
{
    double left = offscreen;
    if (showsProjectsPanel())
        left = sidebarWidth + separator + leftPanelWidth;
    else if (arrangement == D)
        left = sidebarWidth + separator + historyPanelWidth;
    return {left, 0, separator, height};
}

QRectF HomeLayout::rightWidthHandleRect() const
{
    // In B and E the handle fills the separator gap just left of the history panel; otherwise it
    // is parked.
    const double left = arrangement == B || arrangement == E ? historyPanelRect().left() - separator : offscreen;
    return {left, 0, separator, height};
}

double HomeLayout::leftWidthRatioAfterDrag(double ratio, double start, double pointer, double W)
{
    // Ratio 0.3 dragged 100 px in a 1000 px window gives 0.4. In a 2000 px window the 50 px
    // minimum is 0.025, which the clamp then raises to 0.05.
    double r = ratio + (pointer - start) / W;
    if (r * W < minPanelWidth)
        r = minPanelWidth / W;
    return std::clamp(r, 0.05, 0.95);
}

double HomeLayout::leftHeightRatioAfterDrag(double ratio, double start, double pointer, double H, double g)
{
    // Divides by H - g because the left height ratio is a share of H - g in computeHomeLayout.
    double r = ratio + (pointer - start) / (H - g);
    if (r * (H - g) < minLeftPanelHeight)
        r = minLeftPanelHeight / (H - g);
    return std::clamp(r, 0.05, 0.95);
}

double HomeLayout::rightWidthRatioAfterDrag(double ratio, double start, double pointer, double W)
{
    // Dragging to the left widens the panel at the right edge.
    return std::clamp(ratio - (pointer - start) / W, 0.05, 0.4);
}
