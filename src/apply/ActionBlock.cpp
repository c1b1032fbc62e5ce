/*
 * Converts a history entry to and from the history file's JSON, and estimates the size of its
 * texts so that ActionHistory can stream large entries.
 */
#include "apply/ActionBlock.h"

#include "apply/JsonFields.h"
#include "common/Utf8Json.h"

void ActionBlock::appendJson(QByteArray &out, const Utf8Json::Spill &spill) const
{
    out += "{\"prompt\":";
    Utf8Json::appendString(out, prompt);
    out += ",\"url\":";
    Utf8Json::appendString(out, url);
    out += ",\"time\":";
    Utf8Json::appendString(out, time.toIsoString());
    out += ",\"code_block_infos\":[";
    for (qsizetype i = 0; i < codeBlockInfos.size(); ++i) {
        // A comma goes before every element but the first, so an empty list gives [].
        if (i > 0)
            out += ',';
        // The spill is passed on, so a large change's bytes can be handed on before the whole
        // entry is done.
        codeBlockInfos[i]->appendJson(out, spill);
    }
    out += "]}";
}

qsizetype ActionBlock::textSize() const
{
    // This counts characters, with size hints for stored texts, so it only estimates the JSON
    // size; entries at or above ActionHistory's kStreamedChars are streamed.
    qsizetype size = prompt.size() + url.size();
    for (const CodeBlockInfoPtr &change : codeBlockInfos) {
        size += change->filePath.size() + change->targetString.sizeHint() + change->url.size() +
                change->oldContent.sizeHint();
        for (const StoredDiff &diff : std::as_const(change->diffInfo.diffs))
            size += diff.text.sizeHint();
    }
    return size;
}

ActionBlock ActionBlock::fromJson(const OrderedJson &json)
{
    JsonFields::requireObject(json, "entry");
    ActionBlock block;
    block.prompt = JsonFields::text(json, "prompt");
    block.url = JsonFields::text(json, "url");
    // A missing time becomes the current moment, while a time that is present must parse as ISO,
    // or the entry throws.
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
