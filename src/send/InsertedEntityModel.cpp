#include "send/InsertedEntityModel.h"

#include "common/LogCategories.h"
#include "page/ScriptTarget.h"
#include "send/ContentTexts.h"
#include "send/PasteHandOver.h"
#include "send/SendWorker.h"
#include "shell/Translate.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent>

namespace {
// Freeing the chips of a million-file send takes a tenth of a second: a list that big is let go
// on the thread pool, whose task (and the list with it) is deleted there once it has run.
constexpr qsizetype kReleasedOffThread = 10'000;

template <typename List> void release(List list)
{
    if (list.size() >= kReleasedOffThread)
        QThreadPool::globalInstance()->start([doomed = std::move(list)] { Q_UNUSED(doomed); });
}
} // namespace

InsertedEntityModel::InsertedEntityModel(ScriptTarget &target, QObject *parent) : QObject(parent), m_target(target)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(kDebounceMs);
    connect(&m_debounce, &QTimer::timeout, this, [this] { refreshInsertedEntities(m_pending); });
}

InsertedEntityModel::~InsertedEntityModel()
{
    release(std::move(m_entities));
    release(std::move(m_pending.inserted_entity_content));
}

void InsertedEntityModel::onInsertedEntityEvent(const InsertedEntityEvent &event)
{
    m_pending = event;
    m_debounce.start();
}

QList<InsertedEntity> InsertedEntityModel::entitiesOf(const InsertedEntityEvent &event, const LabelTemplates &labels)
{
    QList<InsertedEntity> fresh;
    for (const QString &path : event.inserted_entity_content) {
        switch (entityTypeOfPath(path)) {
        case EntityType::file:
            fresh.append(InsertedEntity::make(InsertedEntityType::fileContent, path, labels.fileContent));
            break;
        case EntityType::folder:
            fresh.append(InsertedEntity::make(InsertedEntityType::folderTree, path, labels.folderTree));
            break;
        default:
            break;
        }
    }
    for (const QString &path : event.inserted_entity_path) {
        if (!path.isEmpty() && QFileInfo::exists(path))
            fresh.append(InsertedEntity::make(InsertedEntityType::entityPath, path, labels.entityPath));
    }
    return fresh;
}

void InsertedEntityModel::refreshInsertedEntities(const InsertedEntityEvent &event)
{
    // A send of a big folder is reported as thousands of paths: they are tested off the UI thread,
    // and only the newest refresh may set the chips.
    const LabelTemplates labels{translate(InsertedEntity::labelTemplate(InsertedEntityType::fileContent)),
                                translate(InsertedEntity::labelTemplate(InsertedEntityType::folderTree)),
                                translate(InsertedEntity::labelTemplate(InsertedEntityType::entityPath))};
    const quint64 generation = ++m_generation;
    m_refreshing = true;
    QtConcurrent::run([event, labels] {
        return entitiesOf(event, labels);
    }).then(this, [this, generation](const QList<InsertedEntity> &fresh) {
        if (generation != m_generation)
            return;
        m_refreshing = false;
        setEntities(fresh);
    });
}

void InsertedEntityModel::setEntities(const QList<InsertedEntity> &fresh)
{
    const bool same = std::equal(fresh.cbegin(), fresh.cend(), m_entities.cbegin(), m_entities.cend(),
                                 [](const InsertedEntity &a, const InsertedEntity &b) { return a.sameEntity(b); });
    if (same)
        return;
    release(std::exchange(m_entities, fresh));
    emit entitiesChanged();
}

void InsertedEntityModel::dropRefresh()
{
    ++m_generation;
    m_refreshing = false;
}

void InsertedEntityModel::removeEntity(int index)
{
    if (index < 0 || index >= m_entities.size())
        return;
    dropRefresh(); // a report from before the removal must not bring the chip back
    const InsertedEntity removed = m_entities.takeAt(index);
    emit entitiesChanged();
    updateInsertedEntitiesOfTextArea({removed});
}

void InsertedEntityModel::clearAll()
{
    dropRefresh();
    QList<InsertedEntity> removed = std::exchange(m_entities, {});
    emit entitiesChanged();
    updateInsertedEntitiesOfTextArea(removed);
    release(std::move(removed));
}

void InsertedEntityModel::forgetPage()
{
    m_debounce.stop();
    dropRefresh();
    if (m_entities.isEmpty())
        return;
    release(std::exchange(m_entities, {}));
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

namespace {
// More than this many are listed and handed to the page off the UI thread, in pieces: a call naming
// a million paths holds the UI thread for a second.
constexpr qsizetype kRemovedAtOnce = 500;
} // namespace

// The removed entities as the page function takes them, a JSON array.
QString InsertedEntityModel::removalList(const QList<InsertedEntity> &removed)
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
    return array;
}

QString InsertedEntityModel::updateScript(const QList<InsertedEntity> &removed)
{
    return QStringLiteral("_updateInsertedEntityOfTextArea(") % removalList(removed) % QLatin1Char(')');
}

void InsertedEntityModel::updateInsertedEntitiesOfTextArea(const QList<InsertedEntity> &removed)
{
    if (!m_target.hasActiveWebView()) {
        qCDebug(lcSend).noquote() << QStringLiteral("No active web view to remove inserted entities from");
        return;
    }
    if (removed.size() <= kRemovedAtOnce) {
        m_target.evaluateInActiveTab(updateScript(removed));
        return;
    }
    // In the tab's own lane: after the sends into it, and never behind another tab's page.
    const int tab = m_target.activeTabId();
    SendWorker::runIn(
        tab, this,
        [destination = PasteHandOver::Destination(m_target, tab), removed] {
            try {
                return PasteHandOver::callWithText(destination, kRemovalOpening, kRemovalClosing, removalList(removed));
            } catch (const std::bad_alloc &) {
                qCWarning(lcSend).noquote() << QStringLiteral("Not enough memory to remove the chips' texts");
                return false;
            }
        },
        [](bool) {});
}
