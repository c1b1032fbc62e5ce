#include "backup/BackupPathOption.h"

#include "backup/BackupJson.h"
#include "common/PathRules.h"

OrderedJson BackupPathOption::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = id;
    json["title"] = stdstr(title);
    json["allowed_folders"] = BackupJson::fromStringList(allowed_folders);
    json["allowed_files"] = BackupJson::fromStringList(allowed_files);
    OrderedJson tabs = OrderedJson::array();
    for (qint64 tab : browser_id_using_this)
        tabs.push_back(tab);
    json["browser_id_using_this"] = tabs;
    return json;
}

bool BackupPathOption::fromJson(const OrderedJson &json, BackupPathOption *out, QString *error)
{
    BackupPathOption option;
    if (!json.is_object())
        return BackupJson::fail(error, QStringLiteral("an option is not an object"));
    const auto id = json.find("id");
    if (id == json.end() || !id->is_number_integer())
        return BackupJson::fail(error, QStringLiteral("\"id\" is not an integer"));
    option.id = id->get<qint64>();
    const auto title = json.find("title");
    if (title == json.end() || !title->is_string())
        return BackupJson::fail(error, QStringLiteral("\"title\" is not a string"));
    option.title = qstr(title->get<std::string>());
    if (!BackupJson::readStringList(json, "allowed_folders", &option.allowed_folders, error) ||
        !BackupJson::readStringList(json, "allowed_files", &option.allowed_files, error))
        return false;
    const auto tabs = json.find("browser_id_using_this");
    if (tabs != json.end() && !tabs->is_null()) {
        if (!tabs->is_array())
            return BackupJson::fail(error, QStringLiteral("\"browser_id_using_this\" is not a list"));
        for (const auto &tab : *tabs) {
            if (!tab.is_number_integer())
                return BackupJson::fail(error, QStringLiteral("\"browser_id_using_this\" holds a non-integer"));
            option.browser_id_using_this.append(tab.get<qint64>());
        }
    }
    *out = option;
    return true;
}

QString BackupPathOption::coveringFolder(const QStringList &folders, const QString &path)
{
    for (const QString &folder : folders) {
        if (PathRules::isSameOrUnder(path, folder))
            return folder;
    }
    return {};
}
