/*
 * Selects backup records by their collected mark and by a case-insensitive substring in the label
 * or prompt, then orders them newest first. historyList filters and then sorts shared records.
 * historyOrder does the same over copied records and returns positions, leaving the records
 * themselves untouched.
 */
#include "backup/BackupSearch.h"

#include <algorithm>

bool BackupSearch::matches(const BackupZip &record, const QString &text, SearchMode mode, FavoriteFilterMode filter)
{
    // The collected filter is checked before the text, so it still applies when the text is empty.
    if ((filter == FavoriteFilterMode::favoriteOnly && !record.collected) ||
        (filter == FavoriteFilterMode::nonFavoriteOnly && record.collected))
        return false;
    // Past the empty case, "both" checks label then prompt, "title" only the label, "prompt" only
    // the prompt.
    if (text.isEmpty())
        return true;
    // Compared without lower-casing copies: a prompt can be megabytes long.
    return (mode != SearchMode::prompt && record.user_label.contains(text, Qt::CaseInsensitive)) ||
           (mode != SearchMode::title && record.user_prompt.contains(text, Qt::CaseInsensitive));
}

QList<BackupZipPtr> BackupSearch::filterBackups(const QList<BackupZipPtr> &records, const QString &text,
                                                SearchMode mode, FavoriteFilterMode filter)
{
    QList<BackupZipPtr> out;
    for (const BackupZipPtr &record : records) {
        if (matches(*record, text, mode, filter))
            out.append(record);
    }
    return out;
}

QList<BackupZipPtr> BackupSearch::historyList(const QList<BackupZipPtr> &records, const QString &text, SearchMode mode,
                                              FavoriteFilterMode filter)
{
    QList<BackupZipPtr> list = filterBackups(records, text, mode, filter);
    // The stable sort keeps the input order of records that compare equal.
    std::stable_sort(list.begin(), list.end(), [](const BackupZipPtr &a, const BackupZipPtr &b) {
        return BackupZip::compareBackupsNewestFirst(*a, *b) < 0;
    });
    return list;
}

QList<qsizetype> BackupSearch::historyOrder(const QList<BackupZip> &records, const QString &text, SearchMode mode,
                                            FavoriteFilterMode filter)
{
    QList<qsizetype> order;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (matches(records.at(i), text, mode, filter))
            order.append(i);
    }
    // Positions are sorted, not records: if positions 0 and 2 pass and record 2 is newer, the
    // result is {2, 0}.
    std::stable_sort(order.begin(), order.end(), [&records](qsizetype a, qsizetype b) {
        return BackupZip::compareBackupsNewestFirst(records.at(a), records.at(b)) < 0;
    });
    return order;
}
