#include "backup/BackupSearch.h"

#include <algorithm>

QList<BackupZipPtr> BackupSearch::filterBackups(const QList<BackupZipPtr> &records, const QString &text,
                                                SearchMode mode, FavoriteFilterMode filter)
{
    const QString needle = text.toLower();
    QList<BackupZipPtr> out;
    for (const BackupZipPtr &record : records) {
        if ((filter == FavoriteFilterMode::favoriteOnly && !record->collected) ||
            (filter == FavoriteFilterMode::nonFavoriteOnly && record->collected))
            continue;
        if (!needle.isEmpty()) {
            const bool inLabel = mode != SearchMode::prompt && record->user_label.toLower().contains(needle);
            const bool inPrompt = mode != SearchMode::title && record->user_prompt.toLower().contains(needle);
            if (!inLabel && !inPrompt)
                continue;
        }
        out.append(record);
    }
    return out;
}

QList<BackupZipPtr> BackupSearch::historyList(const QList<BackupZipPtr> &records, const QString &text, SearchMode mode,
                                              FavoriteFilterMode filter)
{
    QList<BackupZipPtr> list = filterBackups(records, text, mode, filter);
    std::stable_sort(list.begin(), list.end(), [](const BackupZipPtr &a, const BackupZipPtr &b) {
        return BackupZip::compareBackupsNewestFirst(*a, *b) < 0;
    });
    return list;
}
