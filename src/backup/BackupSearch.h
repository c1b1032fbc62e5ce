#pragma once

#include "backup/BackupZip.h"

#include <QList>

// Where the search text must occur.
enum class SearchMode { both, title, prompt };
// Which backups by their collected mark ("favorite" in the search dialog).
enum class FavoriteFilterMode { all, favoriteOnly, nonFavoriteOnly };

// The selection and order of the backup history list.
class BackupSearch
{
public:
    // The records that pass both filters, in list order. The text is matched case-insensitively as a
    // plain substring; the caller trims it.
    static QList<BackupZipPtr> filterBackups(const QList<BackupZipPtr> &records, const QString &text, SearchMode mode,
                                             FavoriteFilterMode filter);
    // What the history page shows: filtered, newest first.
    static QList<BackupZipPtr> historyList(const QList<BackupZipPtr> &records, const QString &text, SearchMode mode,
                                           FavoriteFilterMode filter);
    // The same over copies of the records, as positions in `records`: safe on a worker thread.
    static QList<qsizetype> historyOrder(const QList<BackupZip> &records, const QString &text, SearchMode mode,
                                         FavoriteFilterMode filter);
    static bool matches(const BackupZip &record, const QString &text, SearchMode mode, FavoriteFilterMode filter);
};
