#include "backup/BackupJson.h"

bool BackupJson::fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

OrderedJson BackupJson::fromStringList(const QStringList &list)
{
    OrderedJson array = OrderedJson::array();
    for (const QString &s : list)
        array.push_back(stdstr(s));
    return array;
}

bool BackupJson::readStringList(const OrderedJson &object, const char *key, QStringList *out, QString *error)
{
    out->clear();
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return true;
    if (!it->is_array())
        return fail(error, QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\" is not a list"));
    for (const auto &item : *it) {
        if (!item.is_string())
            return fail(error, QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\" holds a non-string"));
        out->append(qstr(item.get<std::string>()));
    }
    return true;
}

bool BackupJson::readString(const OrderedJson &object, const char *key, QString *out, QString *error)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return true;
    if (!it->is_string())
        return fail(error, QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\" is not a string"));
    *out = qstr(it->get<std::string>());
    return true;
}
