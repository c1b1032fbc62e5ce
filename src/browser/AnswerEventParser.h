#pragma once

#include "page/AnswerEvent.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// Reads the answer parts of page messages. A value of the wrong type refuses the whole message.
class AnswerEventParser
{
public:
    // From "filePath", "targetString" and "url"; a missing or null key gives "", any other value
    // that is not text gives nothing.
    static std::optional<AnswerCodeBlock> readCodeBlock(const QJsonObject &object);
    // An "answering_or_answered" message; nothing with `error` set when it is malformed.
    static std::optional<AnswerEvent> parseAnswerEvent(const QJsonObject &message, QString *error = nullptr);
};
