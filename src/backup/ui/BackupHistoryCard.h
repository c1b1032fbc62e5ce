#pragma once

#include "backup/BackupZip.h"

#include <QWidget>
#include <functional>

// One backup on the history page: its actions (absent while the backup is being made) and six
// lines: label, time, size, folders, files and a preview of the prompt.
class BackupHistoryCard : public QWidget
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> restore, toggleCollected, viewDetails, editLabel, remove;
    };

    BackupHistoryCard(const BackupZipPtr &record, const Actions &actions, QWidget *parent = nullptr);

    const BackupZipPtr &record() const { return m_record; }

private:
    BackupZipPtr m_record;
};
