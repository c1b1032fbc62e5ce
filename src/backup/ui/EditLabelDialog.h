#pragma once

#include "backup/BackupZip.h"
#include "backup/ui/BackupDialog.h"

class QLineEdit;

// Renames a backup. A failed rename keeps the dialog open so the label can be corrected.
class EditLabelDialog : public BackupDialog
{
    Q_OBJECT
public:
    // Held by the history page, so it closes with it; `onRenamed` runs after a successful rename.
    EditLabelDialog(QWidget *host, const BackupZipPtr &record, std::function<void()> onRenamed);

    QLineEdit *field() const { return m_field; }
    void save();

private:
    BackupZipPtr m_record;
    std::function<void()> m_onRenamed;
    QLineEdit *m_field = nullptr;
};
