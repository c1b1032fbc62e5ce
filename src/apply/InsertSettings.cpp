#include "apply/InsertSettings.h"

#include "apply/JsonFields.h"

#include <QRegularExpression>

AllowedPathSet *InsertSettings::find(qint64 id)
{
    for (AllowedPathSet &set : allowedPaths) {
        if (set.id == id)
            return &set;
    }
    return nullptr;
}

const AllowedPathSet *InsertSettings::find(qint64 id) const
{
    return const_cast<InsertSettings *>(this)->find(id);
}

void InsertSettings::putAllowedPathSet(const AllowedPathSet &set)
{
    if (AllowedPathSet *existing = find(set.id))
        *existing = set;
    else
        allowedPaths.append(set);
}

const AllowedPathSet *InsertSettings::allowedPathSetForBrowser(qint64 tabId) const
{
    for (const AllowedPathSet &set : allowedPaths) {
        if (set.browserIdUsingThis.contains(tabId))
            return &set;
    }
    return nullptr;
}

void InsertSettings::unbindTab(qint64 tabId)
{
    for (AllowedPathSet &set : allowedPaths)
        set.browserIdUsingThis.removeOne(tabId);
}

OrderedJson InsertSettings::toJson() const
{
    OrderedJson sets = OrderedJson::object();
    for (const AllowedPathSet &set : allowedPaths)
        sets[std::to_string(set.id)] = set.toJson();
    OrderedJson json = OrderedJson::object();
    json["default_allowed_path_id_for_startup_and_new_tab"] =
        defaultAllowedPathId ? OrderedJson(*defaultAllowedPathId) : OrderedJson();
    json["allowed_paths"] = std::move(sets);
    return json;
}

InsertSettings InsertSettings::fromJson(const OrderedJson &json)
{
    JsonFields::requireObject(json, "insert settings");
    InsertSettings settings;
    const char *defaultKey = "default_allowed_path_id_for_startup_and_new_tab";
    if (!JsonFields::isAbsent(json, defaultKey))
        settings.defaultAllowedPathId = JsonFields::integerValue(json.at(defaultKey), defaultKey);
    if (JsonFields::isAbsent(json, "allowed_paths"))
        return settings;
    const OrderedJson &sets = json.at("allowed_paths");
    JsonFields::requireObject(sets, "allowed_paths");
    static const QRegularExpression decimal(QStringLiteral("^-?[0-9]{1,18}$"));
    for (auto it = sets.begin(); it != sets.end(); ++it) {
        if (!decimal.match(QString::fromStdString(it.key())).hasMatch())
            throw JsonFieldError("allowed path set key is no integer: " + it.key());
        // The map key and the set's own "id" are equal in every file we write; the set keeps its id.
        settings.allowedPaths.append(AllowedPathSet::fromJson(it.value()));
    }
    return settings;
}
