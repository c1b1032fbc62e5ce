#include "backup/BackupDisplay.h"

#include <QLocale>

QString BackupDisplay::promptPreview(const QString &prompt)
{
    if (prompt.size() <= 500)
        return prompt;
    const QStringList lines = prompt.split(QLatin1Char('\n'));
    if (lines.size() > 3)
        return lines.mid(0, 3).join(QLatin1Char('\n')).left(497) + QStringLiteral("...");
    return prompt.left(497) + QStringLiteral("...");
}

QString BackupDisplay::formatBackupSize(qint64 bytes)
{
    return QString::number(double(bytes) / 1024.0, 'f', 2) + QStringLiteral(" KB");
}

QString BackupDisplay::historyTime(const LocalTime &time)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.toDateTime(), QStringLiteral("yyyy-MM-dd, HH:mm:ss"));
}

QString BackupDisplay::detailsTime(const LocalTime &time)
{
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(time.toDateTime(), QStringLiteral("MMM dd, yyyy HH:mm"));
}

QStringList BackupDisplay::pathPreview(const QStringList &paths)
{
    QStringList lines = paths.mid(0, 3);
    if (paths.size() > 3)
        lines.append(QStringLiteral("..."));
    return lines;
}
