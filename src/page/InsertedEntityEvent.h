#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The page's report of what the chat box holds ("textarea_value_is_changed").
struct InsertedEntityEvent
{
    QString event;
    QString browser_id;
    QStringList inserted_entity_content; // paths whose content or structure is in the chat box
    QStringList inserted_entity_path;    // paths inserted as path references

    // Never fails: a missing key gives "" or an empty list, a single value a one-element list,
    // and any value is taken in its text form.
    static InsertedEntityEvent fromMessage(const QJsonObject &message);
};
