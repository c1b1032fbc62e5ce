#pragma once

#include "backup/DeleteBackupHistoryForm.h"
#include "backup/ui/BackupDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;

// Deletes many backups at once: all of one scope, or all but the newest N of it. The scope is the
// collected or the non-collected backups, never both, and every deletion is confirmed with "ok".
class DeleteBackupHistoryDialog : public BackupDialog
{
    Q_OBJECT
public:
    DeleteBackupHistoryDialog(QWidget *parent, BackupStore &store, int initialTabIndex,
                              std::function<void(int)> onTabChanged);

    const DeleteBackupHistoryForm &form() const { return m_form; }
    QTabBar *tabBar() const { return m_tabs; }
    QPushButton *deleteButton() const { return m_delete; }
    // Per tab page: the two scope options, in the order "Collected", "Non-collected".
    QRadioButton *scopeOption(int tab, bool nonCollected) const;
    QLineEdit *confirmField(int tab) const { return m_confirm[tab]; }
    QLineEdit *numberField() const { return m_number; }
    QLabel *numberHint() const { return m_numberHint; }

    void runDeleteBackupHistory();

private:
    struct ScopeOptions
    {
        QRadioButton *collected = nullptr;
        QRadioButton *nonCollected = nullptr;
        QLabel *collectedNote = nullptr;
        QLabel *nonCollectedNote = nullptr;
        QWidget *fields = nullptr;
    };

    QWidget *buildPage(int tab);
    QLineEdit *confirmLine(int tab, QWidget *parent);
    void changeTab(int index);
    void changeScope(bool nonCollected);
    void refresh();

    DeleteBackupHistoryForm m_form;
    std::function<void(int)> m_onTabChanged;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    ScopeOptions m_scope[2];
    QLineEdit *m_confirm[2] = {nullptr, nullptr};
    QLineEdit *m_number = nullptr;
    QLabel *m_numberHint = nullptr;
    QPushButton *m_delete = nullptr;
};
