#include "send/InsertedEntity.h"

#include "shell/Translate.h"

InsertedEntity InsertedEntity::make(InsertedEntityType type, const QString &path)
{
    QString label;
    switch (type) {
    case InsertedEntityType::fileContent:
        label = QStringLiteral("Inserted file content: %s");
        break;
    case InsertedEntityType::folderTree:
        label = QStringLiteral("Inserted folder structure: %s");
        break;
    case InsertedEntityType::entityPath:
        label = QStringLiteral("Inserted path: %s");
        break;
    }
    return InsertedEntity{type, path, translateWith(label, {{QStringLiteral("%s"), path}})};
}
