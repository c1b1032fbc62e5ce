#pragma once

#include "Report.h"

#include <QString>

// A send into the stand-in's demo chat page in a real web view, and how usable the page is after.
namespace PageProbe {
// `path` is a folder (its contents are sent) or one file.
int probeSendToPage(Report &report, const QString &path);
// The demo chat page posts one finished answer of `files` code blocks of `fileKb` KB each.
int probeAnswerOnPage(Report &report, qint64 files, qint64 fileKb);
// A start with `count` pinned tabs, each a web view loading a page the probe serves: the UI
// thread until every page has loaded, and the memory each tab adds to this process and to the
// engine's page processes.
int probePinnedStart(Report &report, qint64 count);
// "+" opens `count` tabs of the demo chat page, each shown; Ctrl+Tab shows each again; then they
// are closed: the UI thread at each, and this process's memory per shown tab and after closing.
int probeTabPages(Report &report, qint64 count);
} // namespace PageProbe
