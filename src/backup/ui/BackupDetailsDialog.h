#pragma once

#include "backup/BackupZip.h"

#include <QWidget>
#include <functional>

class BackupStore;
class DeferredCall;
class QScrollArea;

// The "Backup Details" page of one record: every field in full and the record's actions. It stays
// open after each action; only its back arrow closes it.
class BackupDetailsDialog : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> onRestore, onEditLabel, onDelete;
    };

    BackupDetailsDialog(BackupStore &store, const BackupZipPtr &record, const Actions &actions,
                        QWidget *parent = nullptr);

    bool detailsCollected() const { return m_detailsCollected; }

    void restore();
    void toggleCollected();

private:
    void rebuild();

    BackupStore &m_store;
    BackupZipPtr m_record;
    Actions m_actions;
    bool m_detailsCollected = false;
    QScrollArea *m_scroll = nullptr;
    DeferredCall *m_rebuild;
};
