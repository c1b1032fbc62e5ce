#include "apply/ReloadCommandInfo.h"

#include "apply/JsonFields.h"

OrderedJson ReloadCommandInfo::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["root_project_path"] = stdstr(rootProjectPath);
    json["title"] = stdstr(title);
    json["commands_to_reload_the_app"] = JsonFields::fromTextList(commandsToReloadTheApp);
    json["browser_ids_using_this_cmd_info"] = JsonFields::fromIntegerList(browserIdsUsingThisCmdInfo);
    return json;
}

ReloadCommandInfo ReloadCommandInfo::fromJson(const OrderedJson &json)
{
    JsonFields::requireObject(json, "reload command");
    ReloadCommandInfo info{JsonFields::text(json, "root_project_path"),
                           JsonFields::text(json, "title"),
                           JsonFields::textList(json, "commands_to_reload_the_app"),
                           {}};
    for (qint64 id : JsonFields::integerList(json, "browser_ids_using_this_cmd_info")) {
        if (!info.browserIdsUsingThisCmdInfo.contains(id))
            info.browserIdsUsingThisCmdInfo.append(id);
    }
    return info;
}
