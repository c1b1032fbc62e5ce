#pragma once

#include "apply/Diff.h"

#include <QStringView>
#include <chrono>
#include <optional>

// The diff-match-patch diff functions the program uses, on UTF-16 text like the reference
// JavaScript package, and giving the same entries (its quirks included) whenever the deadline is
// not reached. Internally the texts are handled as views with index arithmetic, so no step copies
// the texts more than a constant number of times.
class DiffMatchPatch
{
public:
    using Clock = std::chrono::steady_clock;
    using Deadline = Clock::time_point;
    static constexpr Deadline noDeadline = Deadline::max();

    // Seconds a diff may take; 0 or less means no limit, which also switches the half-match
    // speed-up off (it can give a diff that is not minimal).
    double diffTimeout() const { return m_diffTimeout; }
    void setDiffTimeout(double seconds) { m_diffTimeout = seconds; }

    Diffs diff_main(const QString &text1, const QString &text2, bool checklines = true) const;
    // Whether a search gave up at the deadline since the last diff_main on two QStrings began: then
    // some stretch of the result is a replacement that a full search would have split.
    bool deadlineReached() const { return m_deadlineReached; }
    // Tests inject the deadline here (one in the past makes every bisection give up at once).
    Diffs diff_main(QStringView text1, QStringView text2, bool checklines, Deadline deadline) const;

    void diff_cleanupSemantic(Diffs &diffs) const;
    void diff_cleanupSemanticLossless(Diffs &diffs) const;
    void diff_cleanupMerge(Diffs &diffs) const;

    static qsizetype diff_commonPrefix(QStringView text1, QStringView text2);
    static qsizetype diff_commonSuffix(QStringView text1, QStringView text2);
    // Length of the longest suffix of text1 that is a prefix of text2.
    static qsizetype diff_commonOverlap(QStringView text1, QStringView text2);

private:
    struct HalfMatch
    {
        QStringView text1A, text1B, text2A, text2B, midCommon;
    };

    Diffs diff_compute(QStringView text1, QStringView text2, bool checklines, Deadline deadline) const;
    Diffs diff_lineMode(QStringView text1, QStringView text2, Deadline deadline) const;
    Diffs diff_bisect(QStringView text1, QStringView text2, Deadline deadline) const;
    Diffs diff_bisectSplit(QStringView text1, QStringView text2, qsizetype x, qsizetype y, Deadline deadline) const;
    std::optional<HalfMatch> diff_halfMatch(QStringView text1, QStringView text2) const;

    double m_diffTimeout = 1.0;
    mutable bool m_deadlineReached = false;
};
