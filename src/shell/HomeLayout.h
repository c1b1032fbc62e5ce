#pragma once

#include "shell/LayoutRepository.h"

#include <QRectF>

// The geometry of the home page: the sidebar, the projects panel (left column), the action history
// panel, the browser tab area and the three drag handles between them, computed from the window
// size and the layout record. Pure values, so the arithmetic is testable without a display.
struct HomeLayout
{
    // Which areas are shown, from the record's three flags.
    enum Arrangement {
        A, // projects panel with the history panel below it
        B, // projects panel, browser, history panel at the right edge
        C, // projects panel only
        D, // history panel alone in the left column
        E, // history panel at the right edge only
        F, // browser only
    };

    // Where an area is parked while hidden: far outside the window.
    static constexpr double offscreen = -99999;
    // Pixel minimums; not scaled.
    static constexpr double minPanelWidth = 50, minLeftPanelHeight = 100, minBrowserRoom = 220;

    double width = 0, height = 0; // W, H
    double sidebarWidth = 0;      // S
    double separator = 0;         // g
    Arrangement arrangement = F;
    double leftPanelWidth = 0, leftPanelHeight = 0;
    double historyPanelWidth = 50, historyPanelHeight = 0;
    double browserAreaWidth = 0;

    static Arrangement arrangementOf(const LayoutRepository &layout);

    // Where each child of the home page goes; hidden ones are parked at `offscreen`.
    QRectF sidebarRect() const;
    QRectF projectsPanelRect() const;
    QRectF historyPanelRect() const;
    QRectF browserAreaRect() const;
    QRectF leftHeightHandleRect() const;
    QRectF leftWidthHandleRect() const;
    QRectF rightWidthHandleRect() const;

    bool showsProjectsPanel() const { return arrangement == A || arrangement == B || arrangement == C; }
    bool showsHistoryPanel() const
    {
        return arrangement == A || arrangement == B || arrangement == D || arrangement == E;
    }

    // New ratios at the end of a drag from `start` to `pointer` (the same axis, any common origin).
    // The pixel minimum comes first, so the clamp wins where the two disagree.
    static double leftWidthRatioAfterDrag(double ratio, double start, double pointer, double width);
    static double leftHeightRatioAfterDrag(double ratio, double start, double pointer, double height, double separator);
    static double rightWidthRatioAfterDrag(double ratio, double start, double pointer, double width);
};

// The geometry for a window of `width` × `height`. `previous` supplies the history panel width that
// a layout without the history panel keeps. Sizes never go below 0, whatever the ratios.
HomeLayout computeHomeLayout(const LayoutRepository &layout, double width, double height, double sidebarWidth,
                             double separator, const HomeLayout &previous = {});
