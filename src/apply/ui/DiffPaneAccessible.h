#pragma once

class DiffScrollPane;
class QAccessibleInterface;

// A column of the Difference Checker is read as a list: one item per row, named by its number,
// its text and the choice of each change on it; the item of the current change has the focus.
// The items are made as a screen reader asks for them, so a long file costs what is read.
void installDiffPaneAccessible();
// The row's item, null when the column has no such row.
QAccessibleInterface *diffRowAccessible(DiffScrollPane *pane, int row);
