#pragma once

#include "common/PathRules.h"

// liesUnder with the folder normalised already: a folder tested against many paths is normalised
// once.
inline bool liesUnderNormalized(const QString &path, const QString &f)
{
    if (f.isEmpty())
        return false;
    if (f == QLatin1String("/"))
        return path.size() > 1 && path.startsWith(QLatin1Char('/'));
    return path.size() > f.size() + 1 && path.startsWith(f) && path.at(f.size()) == QLatin1Char('/');
}

// The one containment rule of the project tree and the drive watcher: `path` begins with the
// normalised folder followed by "/". The path itself is compared as given.
inline bool liesUnder(const QString &path, const QString &folder)
{
    return liesUnderNormalized(path, PathRules::normalize(folder));
}
