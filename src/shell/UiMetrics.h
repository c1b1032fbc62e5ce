#pragma once

// Design sizes in logical pixels, each a base value times the UI scale. Recomputed only when the
// scale changes.
struct UiMetrics
{
    static inline double scale = 1.0;
    static inline double size32 = 32, size24 = 24, size20 = 20, size16 = 16, size12 = 12, size10 = 10;
    static inline double size8 = 8, size6 = 6, size5 = 5, size4 = 4, size2 = 2;
    static inline double rowPadding = 2, size50 = 50, size45 = 45, treeIndent = 8, sidebarWidth = 42;

    static void apply(double scaleFactor);
    // A base size times the scale, rounded to whole pixels for widgets.
    static int px(double base) { return int(base * scale + 0.5); }
};
