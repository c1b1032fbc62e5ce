#include "backup/BackupPathSettings.h"

#include "backup/BackupJson.h"

#include <QRegularExpression>

namespace {
const char *const kDefaultKey = "default_option_id_for_startup_and_new_tab";
const char *const kOptionsKey = "backup_folder_paths_and_file_paths";
} // namespace

BackupPathOption *BackupPathSettings::option(qint64 id)
{
    for (BackupPathOption &o : options) {
        if (o.id == id)
            return &o;
    }
    return nullptr;
}

const BackupPathOption *BackupPathSettings::option(qint64 id) const
{
    return const_cast<BackupPathSettings *>(this)->option(id);
}

void BackupPathSettings::putPathOption(const BackupPathOption &o)
{
    if (BackupPathOption *existing = option(o.id))
        *existing = o;
    else
        options.append(o);
}

bool BackupPathSettings::removeOption(qint64 id)
{
    for (qsizetype i = 0; i < options.size(); ++i) {
        if (options.at(i).id == id) {
            options.removeAt(i);
            if (defaultOptionId == id)
                defaultOptionId.reset();
            return true;
        }
    }
    return false;
}

OrderedJson BackupPathSettings::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json[kDefaultKey] = defaultOptionId ? OrderedJson(*defaultOptionId) : OrderedJson(nullptr);
    OrderedJson map = OrderedJson::object();
    for (const BackupPathOption &o : options)
        map[std::to_string(o.id)] = o.toJson();
    json[kOptionsKey] = map;
    return json;
}

bool BackupPathSettings::fromJson(const OrderedJson &json, BackupPathSettings *out, QString *error)
{
    if (!json.is_object())
        return BackupJson::fail(error, QStringLiteral("the settings are not an object"));
    BackupPathSettings settings;
    const auto def = json.find(kDefaultKey);
    if (def != json.end() && !def->is_null()) {
        if (!def->is_number_integer())
            return BackupJson::fail(error, QStringLiteral("the default option id is not an integer"));
        settings.defaultOptionId = def->get<qint64>();
    }
    const auto map = json.find(kOptionsKey);
    if (map != json.end() && !map->is_null()) {
        if (!map->is_object())
            return BackupJson::fail(error, QStringLiteral("the options are not an object"));
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        for (auto it = map->begin(); it != map->end(); ++it) {
            const QString name = qstr(it.key());
            bool ok = false;
            name.toLongLong(&ok);
            if (!decimal.match(name).hasMatch() || !ok)
                return BackupJson::fail(error, QStringLiteral("option key is not an integer: ") + name);
            BackupPathOption option;
            if (!BackupPathOption::fromJson(it.value(), &option, error))
                return false;
            settings.putPathOption(option);
        }
    }
    *out = settings;
    return true;
}

QByteArray BackupPathSettings::defaultBytes()
{
    return QByteArrayLiteral(
        "{\"default_option_id_for_startup_and_new_tab\":null,\"backup_folder_paths_and_file_paths\":{}}");
}
