#pragma once

#include "apply/Diff.h"
#include "apply/StoredText.h"
#include "common/JsonFile.h"
#include "common/Utf8Json.h"

// One entry of a recorded diff: its text as the history holds it.
struct StoredDiff
{
    int operation = DIFF_EQUAL;
    StoredText text;

    bool operator==(const StoredDiff &other) const = default;
};
using StoredDiffs = QList<StoredDiff>;

// The diff between the old and the new content of one file change.
struct DiffInfo
{
    QList<int> diffNumber; // [deleted segments, inserted segments]; may be empty when read from a file
    StoredDiffs diffs;

    // The entries as texts, for the Difference Checker.
    Diffs toDiffs() const;
    static StoredDiffs stored(const Diffs &diffs);

    bool operator==(const DiffInfo &other) const = default;

    // Appends the diff's JSON as the history file holds it: compact, keys in this order. With a
    // spill, the bytes are handed on as they are made.
    void appendJson(QByteArray &out, const Utf8Json::Spill &spill = {}) const;
    // Throws JsonFieldError on a value of the wrong type.
    static DiffInfo fromJson(const OrderedJson &json);
};

// Old to new with a one-second limit, line mode and semantic clean-up; when the limit is reached, a
// diff by whole lines instead. Counts the non-empty deletions and insertions.
DiffInfo computeDiffInfo(const QString &oldText, const QString &newText);
// [deleted, inserted]: how many non-empty deletions and insertions the list holds.
QList<int> countDiffs(const Diffs &diffs);
QList<int> countDiffs(const StoredDiffs &diffs);

// Moves the halves of a surrogate pair that a diff boundary splits into the edits beside it, so
// every entry holds whole characters and no choice of kept and dropped pieces can leave half a
// character in a file. Lists without such a split come back unchanged.
Diffs keepSurrogatePairsWhole(const Diffs &diffs);
