#pragma once

#include "shell/ui/Navigator.h"
#include "workspace/ExtensionSettings.h"

#include <QStringList>
#include <QWidget>

class BackupDialog;
class QCheckBox;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The page where the extension filter is edited: its mode and its allowed and banned lists, as
// chips. Edits stay on the page until Save; leaving with edits asks first, however the page is
// being closed.
class ExtensionManagerScreen : public QWidget, public LeaveGuardedPage
{
    Q_OBJECT
public:
    explicit ExtensionManagerScreen(QWidget *parent = nullptr);

    ScrollToFileExtensionMode mode() const { return m_mode; }
    QStringList allowedList() const { return m_allowed; }
    QStringList bannedList() const { return m_banned; }
    QString searchText() const { return m_search; }

    // The page's copies from the live filter.
    void reloadExtensionManagerState();
    bool hasUnsavedExtensionChanges() const;
    void saveExtensionManager();
    void restoreDefaults();
    void setMode(ScrollToFileExtensionMode mode);
    void removeEntry(bool allowedList, const QString &entry);
    BackupDialog *showAddExtensionDialog(bool allowedList);
    void addEntries(bool allowedList, const QString &text);
    // The add dialog's reading of its text, appended to `list` and sorted like the chips.
    static QStringList withAddedEntries(QStringList list, const QString &text);

    // The back button, and any other attempt to close the page.
    void confirmLeaveExtensionManager();
    void requestLeave() override { confirmLeaveExtensionManager(); }

    QLineEdit *searchField() const { return m_searchField; }

private:
    void rebuild();
    QWidget *buildList(bool allowedList);
    void closePage();

    ScrollToFileExtensionMode m_mode = ScrollToFileExtensionMode::onlyAllow;
    QString m_search;
    QStringList m_allowed;
    QStringList m_banned;
    QLineEdit *m_searchField;
    QLabel *m_modeLabel;
    QCheckBox *m_modeSwitch;
    QVBoxLayout *m_lists;
    QWidget *m_listsBox = nullptr;
};
