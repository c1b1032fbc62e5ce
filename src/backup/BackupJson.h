#pragma once

#include "common/JsonFile.h"

#include <QString>
#include <QStringList>

// Small readers shared by the backup records and the path options: a value of the wrong JSON type
// rejects the whole record, a missing or null one reads as empty.
class BackupJson
{
public:
    static bool fail(QString *error, const QString &message);
    static OrderedJson fromStringList(const QStringList &list);
    static bool readStringList(const OrderedJson &object, const char *key, QStringList *out, QString *error);
    // Missing or null leaves `out` alone; another type than string fails.
    static bool readString(const OrderedJson &object, const char *key, QString *out, QString *error);
};
