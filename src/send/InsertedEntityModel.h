#pragma once

#include "send/InsertedEntity.h"
#include "page/InsertedEntityEvent.h"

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

    const QList<InsertedEntity> &entities() const { return m_entities; }

    void onInsertedEntityEvent(const InsertedEntityEvent &event);
    void refreshInsertedEntities(const InsertedEntityEvent &event);

    // Both take the chips off at once and ask the page to remove them from the chat box.
    void removeEntity(int index);
    void clearAll();
    // The page was reloaded or left: its chat box is gone, and so are its chips (the new page is
    // not asked to remove anything, and a report still pending from the old one is dropped).
    void forgetPage();

    static EntityType entityTypeOfPath(const QString &path);
    static QString updateScript(const QList<InsertedEntity> &removed);
    void updateInsertedEntitiesOfTextArea(const QList<InsertedEntity> &removed);

signals:
    void entitiesChanged();

private:
    ScriptTarget &m_target;
    QList<InsertedEntity> m_entities;
    QTimer m_debounce;
    InsertedEntityEvent m_pending;
};
