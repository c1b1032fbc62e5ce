#pragma once

#include "page/InsertedEntityEvent.h"
#include "send/InsertedEntity.h"

#include <QObject>
#include <QTimer>

class ScriptTarget;

// The chips of one tab's chat box: rebuilt from the page's reports (only the last of a burst
// counts), and removed from the chat box on request.
class InsertedEntityModel : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDebounceMs = 50;

    // Removals are evaluated in the active tab through `target`.
    explicit InsertedEntityModel(ScriptTarget &target, QObject *parent = nullptr);
    ~InsertedEntityModel() override;

    const QList<InsertedEntity> &entities() const { return m_entities; }

    void onInsertedEntityEvent(const InsertedEntityEvent &event);
    // Tests the paths on a worker; `entitiesChanged` follows when the chips differ.
    void refreshInsertedEntities(const InsertedEntityEvent &event);
    // A refresh is under way: `entities` may still change without a new report.
    bool refreshing() const { return m_refreshing; }

    // Both take the chips off at once and ask the page to remove them from the chat box.
    void removeEntity(int index);
    void clearAll();
    // The page was reloaded or left: its chat box is gone, and so are its chips (the new page is
    // not asked to remove anything, and a report still pending from the old one is dropped).
    void forgetPage();

    static EntityType entityTypeOfPath(const QString &path);
    struct LabelTemplates
    {
        QString fileContent, folderTree, entityPath; // translated
    };
    // The chips of a report, in its order (any thread).
    static QList<InsertedEntity> entitiesOf(const InsertedEntityEvent &event, const LabelTemplates &labels);
    static QString updateScript(const QList<InsertedEntity> &removed);
    // Many removed entities go off the UI thread as the JSON text of their list, in pieces, into
    // the page call that reads it (as the literal between these two).
    static QString removalList(const QList<InsertedEntity> &removed);
    static constexpr char kRemovalOpening[] = "_updateInsertedEntityOfTextArea(JSON.parse(\"";
    static constexpr char kRemovalClosing[] = "\"))";
    void updateInsertedEntitiesOfTextArea(const QList<InsertedEntity> &removed);

signals:
    void entitiesChanged();

private:
    void setEntities(const QList<InsertedEntity> &fresh);
    void dropRefresh();

    ScriptTarget &m_target;
    quint64 m_generation = 0;
    bool m_refreshing = false;
    QList<InsertedEntity> m_entities;
    QTimer m_debounce;
    InsertedEntityEvent m_pending;
};
