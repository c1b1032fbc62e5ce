#pragma once

#include "Report.h"

// How long the UI thread is held on the screens a heavy user opens daily: each probe fills the
// program's stores at the given size, then performs the screen's actions one after another.
namespace ScreenProbe {
// Backup History over `records` backups: open, star one, search, back, leave the page.
int probeBackupHistory(Report &report, qint64 records);
// Insert Settings and Backup Paths with `entries` sets and options each: open, "Use", default.
int probeOptions(Report &report, qint64 entries);
// A tab strip of `count` tabs: wheel, select, "+". Each tab's page is a plain widget: the strip
// is measured, not the web engine.
int probeTabs(Report &report, qint64 count);
// The projects panel starting with `projects` project folders and their shells, then its tree
// scrolled from top to end.
int probeTree(Report &report, qint64 projects);
// Edit Workspaces with `count` workspaces: open, "Use", rename, expand, delete, add.
int probeWorkspaces(Report &report, qint64 count);
} // namespace ScreenProbe
