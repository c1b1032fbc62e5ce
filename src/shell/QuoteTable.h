#pragma once

#include "shell/Quote.h"

#include <QList>
#include <functional>

// The sayings of the quotes panel. They live in the UI text table (rows 337 to 566, each saying's
// row followed by its author's), so translators keep them with every other text; both the saying
// and the author go through translate().
class QuoteTable
{
public:
    static constexpr int kFirstRow = 337;
    static constexpr int kLastRow = 566;

    // Built anew on every call, in the current UI language.
    static QList<Quote> quotes();

    // Fewer than five non-blank parts between runs of ".", "!" and "?".
    static bool isShortQuote(const Quote &quote);

    // The two quotes to show: two different short quotes at random (the same one twice when only
    // one is short), or the table's first two when none is. `randomIndex(n)` gives 0..n-1.
    static QList<Quote> pickTwoQuotes(const QList<Quote> &table, const std::function<int(int)> &randomIndex);
};
