#pragma once

#include <QStringList>

// Paths named in one message about many files: the first few, then how many more. Characters that
// would hide what a name is are written out.
class PathList
{
public:
    static constexpr qsizetype kShown = 10;

    static QString shown(const QStringList &paths, const QString &separator);

    // A path left unwritten, with why (English, translated where it is shown).
    struct Refused
    {
        QString path;
        QString reason;
    };
    // The same, each path followed by its own reason.
    static QString shown(const QList<Refused> &refused, const QString &separator);
};
