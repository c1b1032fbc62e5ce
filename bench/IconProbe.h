#pragma once

#include "Report.h"

// Page icons as a hostile page serves them: an SVG at a ".png" address that declares 5600 pixels
// a side (just under Qt's image limit) and lays `rects` half-transparent squares over it, loaded
// for `icons` tab headers at once, as a start with that many pinned tabs of such a page does; or,
// with `textKb`, an SVG of that much dashed text. Then the decoder is destroyed, as at exit.
namespace IconProbe {
int probeIcons(Report &report, qint64 rects, qint64 icons, qint64 textKb = 0);
}
