#include "apply/CodeBlockInfo.h"

#include "apply/JsonFields.h"
#include "common/Utf8Json.h"

void CodeBlockInfo::markWritten()
{
    if (buttonOption == ButtonOption::create) {
        buttonOption = ButtonOption::created;
        entityPathExist = true;
    } else if (buttonOption == ButtonOption::update) {
        buttonOption = ButtonOption::updated;
    }
}

bool CodeBlockInfo::replacedAsRecorded(const UpsertResult &written) const
{
    return written.replacedExisting ? written.oldContent == oldContent : oldContent.isEmpty();
}

void CodeBlockInfo::recordWrite(const UpsertResult &written)
{
    recordWrite(written, replacedAsRecorded(written));
}

void CodeBlockInfo::recordWrite(const UpsertResult &written, bool asRecorded)
{
    if (buttonOption == ButtonOption::create || buttonOption == ButtonOption::update) {
        buttonOption = written.replacedExisting ? ButtonOption::update : ButtonOption::create;
        if (!asRecorded) {
            oldContent = written.replacedExisting ? written.oldContent : QString();
            diffInfo = computeDiffInfo(oldContent, targetString);
        }
    }
    markWritten();
    entityPathExist = true;
}

void CodeBlockInfo::appendJson(QByteArray &out, const Utf8Json::Spill &spill) const
{
    out += "{\"file_path\":";
    Utf8Json::appendString(out, filePath);
    out += ",\"target_string\":";
    targetString.appendJson(out, spill);
    out += entityPathExist ? ",\"entity_path_exist\":true" : ",\"entity_path_exist\":false";
    out += ",\"url\":";
    Utf8Json::appendString(out, url);
    out += ",\"time_generated_this_code_block_for_summary\":";
    Utf8Json::appendString(out, timeGenerated.toIsoString());
    out += ",\"button_option\":";
    Utf8Json::appendString(out, buttonOptionName(buttonOption));
    out += ",\"old_content\":";
    oldContent.appendJson(out, spill);
    out += ",\"diff_info\":";
    diffInfo.appendJson(out, spill);
    out += '}';
}

CodeBlockInfo CodeBlockInfo::fromJson(const OrderedJson &json)
{
    CodeBlockInfo info;
    info.timeGenerated = LocalTime::now();
    if (json.is_null())
        return info;
    JsonFields::requireObject(json, "code_block_infos");
    info.filePath = JsonFields::text(json, "file_path");
    info.targetString = StoredText::fromUtf8(JsonFields::utf8(json, "target_string"));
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
    info.oldContent = StoredText::fromUtf8(JsonFields::utf8(json, "old_content"));
    if (!JsonFields::isAbsent(json, "diff_info"))
        info.diffInfo = DiffInfo::fromJson(json.at("diff_info"));
    return info;
}
