#include "shell/UiMetrics.h"

void UiMetrics::apply(double s)
{
    scale = s;
    size32 = 32 * s;
    size24 = 24 * s;
    size20 = 20 * s;
    size16 = 16 * s;
    size12 = 12 * s;
    size10 = 10 * s;
    size8 = 8 * s;
    size6 = 6 * s;
    size5 = 5 * s;
    size4 = 4 * s;
    size2 = 2 * s;
    rowPadding = 2 * s;
    size50 = 50 * s;
    size45 = 45 * s;
    treeIndent = 8 * s;
    sidebarWidth = 42 * s;
}
