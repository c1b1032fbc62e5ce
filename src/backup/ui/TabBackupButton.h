#pragma once

#include "shell/ui/PathPickers.h"

#include <QWidget>
#include <optional>

class BackupCreator;
class BackupStore;
class QToolButton;

// A browser tab's Create Backup button. Its creation binds the tab to the default backup path
// option and its destruction unbinds it, unless a newer button of the same tab id holds the binding by
// then; it is highlighted while the tab has an option, and opens
// the Backup Paths screen.
class TabBackupButton : public QWidget
{
    Q_OBJECT
public:
    // The Backup Paths screen it opens is built on `store` and `creator`; `pickers` are handed to it.
    TabBackupButton(BackupStore &store, BackupCreator &creator, qint64 tabId, PathPickers pickers,
                    QWidget *parent = nullptr);
    ~TabBackupButton() override;

    qint64 tabId() const { return m_tabId; }
    std::optional<qint64> currentOptionId() const { return m_currentOptionId; }
    void setCurrentOptionId(std::optional<qint64> id);
    QToolButton *button() const { return m_button; }

    void openBackupPaths();

private:
    void rebuild();

    BackupStore &m_store;
    BackupCreator &m_creator;
    qint64 m_tabId;
    const PathPickers m_pickers;
    std::optional<qint64> m_currentOptionId;
    QToolButton *m_button = nullptr;
};

// For the browser's URL bar row.
QWidget *createTabBackupButton(BackupStore &store, BackupCreator &creator, int tabId, const PathPickers &pickers,
                               QWidget *parent);
