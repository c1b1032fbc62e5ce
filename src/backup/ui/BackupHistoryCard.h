#pragma once

#include "backup/BackupZip.h"

#include <QWidget>
#include <functional>

class QLabel;
class QToolButton;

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

    // Shows the record as it is now without building the card again; false when the card has
    // to be built anew (the backup was being made and is done, or the other way round).
    bool updateInPlace();

private:
    void nameControls();

    BackupZipPtr m_record;
    QList<std::pair<QToolButton *, QString>> m_named; // each action button and the English of what it does
    bool m_builtProcessing = false;
    bool m_builtNoFolders = false;
    bool m_builtNoFiles = false;
    QToolButton *m_collected = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_size = nullptr;
    QLabel *m_folders = nullptr;
    QLabel *m_files = nullptr;
    QLabel *m_prompt = nullptr;
};
