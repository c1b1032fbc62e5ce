#pragma once

#include "apply/Diff.h"

#include <QStringView>

// A diff by whole lines, for when the character diff runs out of time and would show the rest of
// a file as replaced whole. Lines are numbered with 32-bit values, so any number of different
// lines is diffed. Lines found once in each text anchor the match (the patience method), and
// what lies between anchors is matched exactly while it is small. Every entry holds whole lines (the text's
// last line may lack its line feed); deletions come before insertions in each changed run; the
// equal and deleted entries rebuild the old text and the equal and inserted entries the new.
class LineDiff
{
public:
    static Diffs diff(QStringView oldText, QStringView newText);
};
