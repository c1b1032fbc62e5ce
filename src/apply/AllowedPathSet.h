#pragma once

#include "common/JsonFile.h"

#include <QList>
#include <QStringList>

// One named set of destinations that automatic writes may touch.
struct AllowedPathSet
{
    qint64 id = 0; // milliseconds since the epoch when first saved; never changes
    QString title;
    QStringList allowedFolders;       // everything below each folder
    QStringList allowedFilesPaths;    // single files
    QList<qint64> browserIdUsingThis; // tabs bound to this set

    bool operator==(const AllowedPathSet &other) const = default;

    OrderedJson toJson() const;
    // Throws JsonFieldError when a rule of the file is broken.
    static AllowedPathSet fromJson(const OrderedJson &json);
};
