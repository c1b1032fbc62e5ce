#include "apply/FastCommandSet.h"

#include "apply/JsonFields.h"

OrderedJson FastCommandSet::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["title"] = stdstr(title);
    json["working_directory"] = stdstr(workingDirectory);
    json["fast_commands"] = JsonFields::fromTextList(fastCommands);
    return json;
}

FastCommandSet FastCommandSet::fromJson(const OrderedJson &json)
{
    JsonFields::requireObject(json, "fast command set");
    return {JsonFields::text(json, "title"), JsonFields::text(json, "working_directory"),
            JsonFields::textList(json, "fast_commands")};
}
