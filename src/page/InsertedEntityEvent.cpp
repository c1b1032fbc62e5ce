#include "page/InsertedEntityEvent.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

namespace {
QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return value.toVariant().toString(); // 3 → "3", 0.1 → "0.1"
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return QStringLiteral("null");
    }
}

QStringList listOf(const QJsonObject &message, const QString &key)
{
    QStringList result;
    if (!message.contains(key))
        return result;
    const QJsonValue value = message.value(key);
    if (!value.isArray())
        return {textOf(value)};
    for (const QJsonValue &element : value.toArray())
        result.append(textOf(element));
    return result;
}
} // namespace

InsertedEntityEvent InsertedEntityEvent::fromMessage(const QJsonObject &message)
{
    InsertedEntityEvent event;
    if (message.contains(QStringLiteral("event")))
        event.event = textOf(message.value(QStringLiteral("event")));
    if (message.contains(QStringLiteral("browser_id")))
        event.browser_id = textOf(message.value(QStringLiteral("browser_id")));
    event.inserted_entity_content = listOf(message, QStringLiteral("inserted_entity_content"));
    event.inserted_entity_path = listOf(message, QStringLiteral("inserted_entity_path"));
    return event;
}
