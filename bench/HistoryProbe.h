#pragma once

#include "Report.h"

// The history panel's probes of `ui-probe`: each step's longest UI-thread block.
namespace HistoryProbe {
// A history of `entries` with prompts of `promptKb`: open the panel, "More" up to `cards`,
// "Expand all", "Collapse all", a search, back.
int probeHistoryPanel(Report &report, qint64 entries, qint64 promptKb, qint64 cards);
// `answers` answers of one 2 KB file one after another, the panel open, then Undo All.
int probeWorkday(Report &report, qint64 answers);
} // namespace HistoryProbe
