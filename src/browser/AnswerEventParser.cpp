#include "browser/AnswerEventParser.h"

#include "common/LogCategories.h"

#include <QJsonArray>

namespace {
bool isAbsent(const QJsonObject &object, const QString &key)
{
    return !object.contains(key) || object.value(key).isNull();
}

std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    if (isAbsent(object, key))
        return QString();
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}
} // namespace

std::optional<AnswerCodeBlock> AnswerEventParser::readCodeBlock(const QJsonObject &object)
{
    const std::optional<QString> filePath = optionalText(object, QStringLiteral("filePath"));
    const std::optional<QString> targetString = optionalText(object, QStringLiteral("targetString"));
    const std::optional<QString> url = optionalText(object, QStringLiteral("url"));
    if (!filePath || !targetString || !url)
        return std::nullopt;
    return AnswerCodeBlock{*filePath, *targetString, *url};
}

std::optional<AnswerEvent> AnswerEventParser::parseAnswerEvent(const QJsonObject &message, QString *error)
{
    auto fail = [error](const QString &text) -> std::optional<AnswerEvent> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    const std::pair<const char *, const char *> required[] = {
        {"answering_status", "543897 answering_status cannot be null"},
        {"browser_id", "browser_id cannot be null"},
        {"user_prompt", "user_prompt cannot be null"},
        {"blocks", "blocks cannot be null"},
    };
    for (const auto &[key, text] : required) {
        if (isAbsent(message, QLatin1String(key)))
            return fail(QLatin1String(text));
    }

    AnswerEvent event;
    const QJsonValue status = message.value(QLatin1String("answering_status"));
    if (status.isBool()) {
        event.answeringStatus = status.toBool() ? AnsweringStatus::answered : AnsweringStatus::answering;
    } else if (status.isString()) {
        qCDebug(lcBrowser).noquote() << status.toString();
        qCDebug(lcBrowser).noquote() << QStringLiteral("473298432");
        event.answeringStatus = AnsweringStatus::idle;
    } else {
        return fail(QStringLiteral("answering_status must be a boolean or a text"));
    }

    const QJsonValue prompt = message.value(QLatin1String("user_prompt"));
    if (!prompt.isString())
        return fail(QStringLiteral("user_prompt must be a text"));
    event.userPrompt = prompt.toString();

    const QJsonValue blocks = message.value(QLatin1String("blocks"));
    if (!blocks.isArray())
        return fail(QStringLiteral("blocks must be a list"));
    for (const QJsonValue &element : blocks.toArray()) {
        if (!element.isObject())
            return fail(QStringLiteral("every block must be an object"));
        const std::optional<AnswerCodeBlock> block = readCodeBlock(element.toObject());
        if (!block)
            return fail(QStringLiteral("filePath, targetString and url must be texts"));
        event.blocks.append(*block);
    }
    return event;
}
