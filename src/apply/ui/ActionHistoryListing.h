#pragma once

#include "apply/ActionBlock.h"

#include <QDate>
#include <QList>
#include <optional>

// What the history panel lists and how it labels it, apart from any widget.
class ActionHistoryListing
{
public:
    static constexpr int pageSize = 50;

    // A change with a path and diff counts; older files can hold changes without counts.
    static bool isDisplayable(const CodeBlockInfo &change);
    static bool hasDisplayableChange(const ActionBlock &entry);
    // Indexes into `history`, newest first, of the entries with a displayable change whose prompt
    // or a change's path holds `searchText` (ignoring case; "" keeps all).
    static QList<qsizetype> matchingEntries(const QList<ActionBlock> &history, const QString &searchText);
    // What a search looks through, as plain values for another thread: the listable entries,
    // newest first, by their index in the history.
    struct SearchItem
    {
        qsizetype index;
        QString prompt;
        QStringList paths;
    };
    static QList<SearchItem> searchItems(const QList<ActionBlock> &history);
    // The indexes of the items whose prompt or a path holds `searchText` (ignoring case).
    static QList<qsizetype> matchingItems(const QList<SearchItem> &items, const QString &searchText);
    // True when the prompts are too long to search through on the UI thread.
    static bool searchIsLong(const QList<ActionBlock> &history);
    // Every displayable change, in entry order, several per path included (what Undo All undoes).
    static QList<CodeBlockInfoPtr> displayableChanges(const ActionBlock &entry);
    // The card's rows: the displayable changes, one per path (the last one), in entry order.
    static QList<CodeBlockInfoPtr> cardRows(const ActionBlock &entry);
    // For each path, the fewest trailing parts of it that no other path ends with. Linear in the
    // paths (times their depth): a card can hold thousands. Plain values, for any thread.
    static QStringList shortestUniquePathSuffixes(const QStringList &paths);
    // Each row label cut to what a control's name can hold, still one of its own among the
    // card's rows: the label's first part (what tells it from the others) and its end, and where
    // two still read alike, the row's number.
    static constexpr qsizetype nameChars = 30;
    static QStringList rowNameLabels(const QStringList &labels);
    // Calendar days from the entry's date to `today`; none for today (or a later date).
    static std::optional<qint64> daysAgo(const QDateTime &time, const QDate &today);
    // The deleted and inserted counts, from the stored counts or, when a file has none, the diffs.
    static std::pair<int, int> diffCounts(const DiffInfo &info);
};
