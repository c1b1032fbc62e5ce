#include "send/InsertedEntityModel.h"

#include "common/LogCategories.h"
#include "page/ScriptTarget.h"
#include "send/ContentTexts.h"

#include <QFileInfo>

InsertedEntityModel::InsertedEntityModel(ScriptTarget &target, QObject *parent) : QObject(parent), m_target(target)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { refreshInsertedEntities(m_pending); });
}

void InsertedEntityModel::onInsertedEntityEvent(const InsertedEntityEvent &event)
{
    m_pending = event;
    m_debounce.start();
}

void InsertedEntityModel::refreshInsertedEntities(const InsertedEntityEvent &event)
{
    QList<InsertedEntity> fresh;
    for (const QString &path : event.inserted_entity_content) {
        switch (entityTypeOfPath(path)) {
        case EntityType::file:
            fresh.append(InsertedEntity::make(InsertedEntityType::fileContent, path));
            break;
        case EntityType::folder:
            fresh.append(InsertedEntity::make(InsertedEntityType::folderTree, path));
            break;
        default:
            break;
        }
    }
    for (const QString &path : event.inserted_entity_path) {
        if (!path.isEmpty() && QFileInfo::exists(path))
            fresh.append(InsertedEntity::make(InsertedEntityType::entityPath, path));
    }

    const bool same = std::equal(fresh.cbegin(), fresh.cend(), m_entities.cbegin(), m_entities.cend(),
                                 [](const InsertedEntity &a, const InsertedEntity &b) { return a.sameEntity(b); });
    if (same)
        return;
    m_entities = fresh;
    emit entitiesChanged();
}

void InsertedEntityModel::removeEntity(int index)
{
    if (index < 0 || index >= m_entities.size())
        return;
    const InsertedEntity removed = m_entities.takeAt(index);
    emit entitiesChanged();
    updateInsertedEntitiesOfTextArea({removed});
}

void InsertedEntityModel::clearAll()
{
    const QList<InsertedEntity> removed = m_entities;
    m_entities.clear();
    emit entitiesChanged();
    updateInsertedEntitiesOfTextArea(removed);
}

void InsertedEntityModel::forgetPage()
{
    m_debounce.stop();
    if (m_entities.isEmpty())
        return;
    m_entities.clear();
    emit entitiesChanged();
}

EntityType InsertedEntityModel::entityTypeOfPath(const QString &path)
{
    if (path.isEmpty())
        return EntityType::notFound;
    const QFileInfo info(path);
    if (info.isFile())
        return EntityType::file;
    if (info.isDir())
        return EntityType::folder;
    return EntityType::notFound;
}

QString InsertedEntityModel::updateScript(const QList<InsertedEntity> &removed)
{
    QString array = QStringLiteral("[");
    for (qsizetype i = 0; i < removed.size(); ++i) {
        const InsertedEntity &entity = removed.at(i);
        if (i > 0)
            array += QLatin1Char(',');
        const bool wholeContent = entity.type != InsertedEntityType::entityPath;
        array += QStringLiteral("{\"deletedEntityPath\":") % ContentTexts::jsonStringLiteral(entity.path) %
                 QStringLiteral(",\"deleteUtilTavrelune\":") %
                 (wholeContent ? QStringLiteral("true") : QStringLiteral("false")) % QLatin1Char('}');
    }
    array += QLatin1Char(']');
    return QStringLiteral("_updateInsertedEntityOfTextArea(") % array % QLatin1Char(')');
}

void InsertedEntityModel::updateInsertedEntitiesOfTextArea(const QList<InsertedEntity> &removed)
{
    if (!m_target.hasActiveWebView()) {
        qCDebug(lcSend).noquote() << QStringLiteral("No active web view to remove inserted entities from");
        return;
    }
    m_target.evaluateInActiveTab(updateScript(removed));
}
