#include "send/InsertedEntity.h"

#include "shell/Translate.h"

QString InsertedEntity::labelTemplate(InsertedEntityType type)
{
    switch (type) {
    case InsertedEntityType::fileContent:
        return QStringLiteral("Inserted file content: %s");
    case InsertedEntityType::folderTree:
        return QStringLiteral("Inserted folder structure: %s");
    case InsertedEntityType::entityPath:
        return QStringLiteral("Inserted path: %s");
    }
    return {};
}

InsertedEntity InsertedEntity::make(InsertedEntityType type, const QString &path)
{
    return make(type, path, translate(labelTemplate(type)));
}

InsertedEntity InsertedEntity::make(InsertedEntityType type, const QString &path, const QString &translatedTemplate)
{
    return InsertedEntity{type, path, fillPlaceholders(translatedTemplate, {{QStringLiteral("%s"), path}})};
}
