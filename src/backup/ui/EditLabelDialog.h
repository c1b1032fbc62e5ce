#pragma once

#include "backup/BackupZip.h"
#include "backup/ui/BackupDialog.h"

class BackupStore;
class QLineEdit;

// Renames a backup. A failed rename keeps the dialog open so the label can be corrected.
class EditLabelDialog : public BackupDialog
{
    Q_OBJECT
public:
    // Held by the history page, so it closes with it; `onRenamed` runs after a successful rename
    // in `store`.
    EditLabelDialog(QWidget *host, BackupStore &store, const BackupZipPtr &record, std::function<void()> onRenamed);

    QLineEdit *field() const { return m_field; }
    void save();

private:
    BackupStore &m_store;
    BackupZipPtr m_record;
    std::function<void()> m_onRenamed;
    QLineEdit *m_field = nullptr;
};
