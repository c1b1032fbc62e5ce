#include "browser/PageCall.h"

#include "browser/AnswerEventParser.h"

#include <QJsonObject>

PageCall PageCall::prepared(QJsonArray arguments)
{
    PageCall call{std::move(arguments), std::nullopt, QString()};
    const QJsonObject message = call.arguments.isEmpty() ? QJsonObject() : call.arguments.first().toObject();
    if (message.value(QLatin1String("event")) == QLatin1String("answering_or_answered")) {
        ReadAnswer read;
        read.event = AnswerEventParser::parseAnswerEvent(message, &read.error);
        call.answer = std::move(read);
    }
    return call;
}

PageCall PageCall::notRead(QString why)
{
    PageCall call;
    call.unreadable = std::move(why);
    return call;
}
