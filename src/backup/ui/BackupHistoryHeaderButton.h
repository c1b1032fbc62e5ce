#pragma once

#include <QWidget>

class BackupStore;
class QToolButton;

// The history page's entry to the Delete Backup History dialog.
class BackupHistoryHeaderButton : public QWidget
{
    Q_OBJECT
public:
    // The dialog it opens deletes from `store`.
    BackupHistoryHeaderButton(BackupStore &store, QWidget *page);

    QToolButton *button() const { return m_button; }

private:
    QToolButton *m_button = nullptr;
};
