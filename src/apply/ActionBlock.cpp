#include "apply/ActionBlock.h"

#include "apply/JsonFields.h"

OrderedJson ActionBlock::toJson() const
{
    OrderedJson changes = OrderedJson::array();
    for (const CodeBlockInfoPtr &change : codeBlockInfos)
        changes.push_back(change->toJson());
    OrderedJson json = OrderedJson::object();
    json["prompt"] = stdstr(prompt);
    json["url"] = stdstr(url);
    json["time"] = stdstr(time.toIsoString());
    json["code_block_infos"] = std::move(changes);
    return json;
}

ActionBlock ActionBlock::fromJson(const OrderedJson &json)
{
    JsonFields::requireObject(json, "entry");
    ActionBlock block;
    block.prompt = JsonFields::text(json, "prompt");
    block.url = JsonFields::text(json, "url");
    if (JsonFields::isAbsent(json, "time")) {
        block.time = LocalTime::now();
    } else {
        const QString time = JsonFields::textValue(json.at("time"), "time");
        if (!LocalTime::parseIso(time, &block.time))
            throw JsonFieldError("\"time\" is no date: " + stdstr(time));
    }
    for (const OrderedJson &change : JsonFields::array(json, "code_block_infos"))
        block.codeBlockInfos.append(std::make_shared<CodeBlockInfo>(CodeBlockInfo::fromJson(change)));
    return block;
}

QString ActionBlock::toString() const
{
    return QStringLiteral("ActionBlock(\n  prompt: ") + prompt + QStringLiteral(",\n  url: ") + url +
           QStringLiteral(",\n  time: ") + time.toIsoString() + QStringLiteral(",\n  codeBlockInfos: ") +
           QString::number(codeBlockInfos.size()) + QStringLiteral(" items,\n  )");
}
