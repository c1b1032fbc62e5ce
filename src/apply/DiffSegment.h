#pragma once

#include <QString>

enum class DiffSegmentKind {
    equalText,
    deletedText,
    insertedText,
    equalLineBreak,    // only ends the row
    deletedLineBreak,  // drawn as a mark in the left column
    insertedLineBreak, // drawn as a mark in the right column
};

// One piece of one line of the Difference Checker. A line break belongs to the line it begins.
struct DiffSegment
{
    int diffIndex = 0; // position among the non-empty diffs
    DiffSegmentKind kind = DiffSegmentKind::equalText;
    QString text; // without "\r" and "\n"; "" for a line break
    int lineNumber = 0;
    bool selected = false; // deletions: kept; insertions: accepted; unused for equal pieces

    bool isDeletion() const
    {
        return kind == DiffSegmentKind::deletedText || kind == DiffSegmentKind::deletedLineBreak;
    }
    bool isInsertion() const
    {
        return kind == DiffSegmentKind::insertedText || kind == DiffSegmentKind::insertedLineBreak;
    }
    bool isLineBreak() const
    {
        return kind == DiffSegmentKind::equalLineBreak || kind == DiffSegmentKind::deletedLineBreak ||
               kind == DiffSegmentKind::insertedLineBreak;
    }

    bool operator==(const DiffSegment &other) const = default;
};
