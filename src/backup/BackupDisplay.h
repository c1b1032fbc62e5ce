#pragma once

#include "common/LocalTime.h"

#include <QString>
#include <QStringList>

// How backup records read on the history card and the details screen. Dates are always in en_US,
// whatever the UI language.
class BackupDisplay
{
public:
    // Prompts over 500 UTF-16 units are cut to 497 (or to their first three lines) plus "...".
    static QString promptPreview(const QString &prompt);
    // Bytes as kilobytes with two decimals: 1536 -> "1.50 KB".
    static QString formatBackupSize(qint64 bytes);
    // "2025-03-05, 14:07:09"
    static QString historyTime(const LocalTime &time);
    // "Mar 05, 2025 14:07"
    static QString detailsTime(const LocalTime &time);
    // The first three paths, then "..." when there are more; empty for none (the card shows "None").
    static QStringList pathPreview(const QStringList &paths);
};
