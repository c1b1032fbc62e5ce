#include "apply/AllowedPathSet.h"

#include "apply/JsonFields.h"

OrderedJson AllowedPathSet::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["id"] = id;
    json["title"] = stdstr(title);
    json["allowed_folders"] = JsonFields::fromTextList(allowedFolders);
    json["allowed_files_paths"] = JsonFields::fromTextList(allowedFilesPaths);
    json["browser_id_using_this"] = JsonFields::fromIntegerList(browserIdUsingThis);
    return json;
}

AllowedPathSet AllowedPathSet::fromJson(const OrderedJson &json)
{
    JsonFields::requireObject(json, "allowed_paths");
    AllowedPathSet set;
    // "id" and "title" are required.
    set.id = JsonFields::integerValue(json.contains("id") ? json.at("id") : OrderedJson(), "id");
    set.title = JsonFields::textValue(json.contains("title") ? json.at("title") : OrderedJson(), "title");
    set.allowedFolders = JsonFields::textList(json, "allowed_folders");
    set.allowedFilesPaths = JsonFields::textList(json, "allowed_files_paths");
    set.browserIdUsingThis = JsonFields::integerList(json, "browser_id_using_this");
    return set;
}
