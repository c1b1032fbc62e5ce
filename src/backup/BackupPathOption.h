#pragma once

#include "common/JsonFile.h"

#include <QList>
#include <QString>
#include <QStringList>

// One named set of folders and single files that are backed up together.
class BackupPathOption
{
public:
    qint64 id = 0; // milliseconds since the epoch when first saved; never changes
    QString title;
    QStringList allowed_folders;
    QStringList allowed_files;
    QList<qint64> browser_id_using_this; // tab ids bound to this option, in binding order

    OrderedJson toJson() const;
    // "id" must be an integer and "title" a string; the lists read as empty when missing or null.
    static bool fromJson(const OrderedJson &json, BackupPathOption *out, QString *error);
    // The listed folder that already holds `path` (or is it), so a backup takes it with that folder;
    // "" when no listed folder does. Compared as normalised paths.
    static QString coveringFolder(const QStringList &folders, const QString &path);

    bool operator==(const BackupPathOption &other) const = default;
};
