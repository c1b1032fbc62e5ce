#include "apply/CodeBlockInfo.h"

#include "apply/JsonFields.h"

void CodeBlockInfo::markWritten()
{
    if (buttonOption == ButtonOption::create) {
        buttonOption = ButtonOption::created;
        entityPathExist = true;
    } else if (buttonOption == ButtonOption::update) {
        buttonOption = ButtonOption::updated;
    }
}

void CodeBlockInfo::recordWrite(const UpsertResult &written)
{
    if (buttonOption == ButtonOption::create || buttonOption == ButtonOption::update) {
        const QString old = written.replacedExisting ? written.oldContent : QString();
        buttonOption = written.replacedExisting ? ButtonOption::update : ButtonOption::create;
        if (old != oldContent) {
            oldContent = old;
            diffInfo = computeDiffInfo(oldContent, targetString);
        }
    }
    markWritten();
    entityPathExist = true;
}

OrderedJson CodeBlockInfo::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["file_path"] = stdstr(filePath);
    json["target_string"] = stdstr(targetString);
    json["entity_path_exist"] = entityPathExist;
    json["url"] = stdstr(url);
    json["time_generated_this_code_block_for_summary"] = stdstr(timeGenerated.toIsoString());
    json["button_option"] = stdstr(buttonOptionName(buttonOption));
    json["old_content"] = stdstr(oldContent);
    json["diff_info"] = diffInfo.toJson();
    return json;
}

CodeBlockInfo CodeBlockInfo::fromJson(const OrderedJson &json)
{
    CodeBlockInfo info;
    info.timeGenerated = LocalTime::now();
    if (json.is_null())
        return info;
    JsonFields::requireObject(json, "code_block_infos");
    info.filePath = JsonFields::text(json, "file_path");
    info.targetString = JsonFields::text(json, "target_string");
    info.entityPathExist = JsonFields::boolean(json, "entity_path_exist");
    info.url = JsonFields::text(json, "url");
    // A time that does not parse reads as now; only a non-text value is an error.
    const QString time = JsonFields::text(json, "time_generated_this_code_block_for_summary");
    LocalTime parsed;
    if (LocalTime::parseIso(time, &parsed))
        info.timeGenerated = parsed;
    // Any value that names no state, a non-text one included, reads as none.
    const auto option = json.find("button_option");
    if (option != json.end() && option->is_string())
        info.buttonOption = buttonOptionFromName(JsonFields::textValue(*option, "button_option"));
    info.oldContent = JsonFields::text(json, "old_content");
    if (!JsonFields::isAbsent(json, "diff_info"))
        info.diffInfo = DiffInfo::fromJson(json.at("diff_info"));
    return info;
}
