#pragma once

#include <QList>
#include <QString>

enum class InsertedEntityType { folderTree, fileContent, entityPath };
enum class EntityType { file, folder, notFound, error };

// One chip under the chat box.
struct InsertedEntity
{
    InsertedEntityType type = InsertedEntityType::fileContent;
    QString path;  // as the page reported it
    QString label; // translated when the chip was made

    static InsertedEntity make(InsertedEntityType type, const QString &path);
    // The same with the label's template already translated (any thread may fill it).
    static InsertedEntity make(InsertedEntityType type, const QString &path, const QString &translatedTemplate);
    static QString labelTemplate(InsertedEntityType type);
    // Same type and path; labels do not count.
    bool sameEntity(const InsertedEntity &other) const { return type == other.type && path == other.path; }
};
