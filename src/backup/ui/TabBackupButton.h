#pragma once

#include "shell/ui/PathPickers.h"

#include <QWidget>
#include <optional>

class QToolButton;

// A browser tab's Create Backup button. Its creation binds the tab to the default backup path
// option and its destruction unbinds it; it is highlighted while the tab has an option, and opens
// the Backup Paths screen.
class TabBackupButton : public QWidget
{
    Q_OBJECT
public:
    // `pickers` are handed to the Backup Paths screen it opens.
    TabBackupButton(qint64 tabId, PathPickers pickers, QWidget *parent = nullptr);
    ~TabBackupButton() override;

    qint64 tabId() const { return m_tabId; }
    std::optional<qint64> currentOptionId() const { return m_currentOptionId; }
    void setCurrentOptionId(std::optional<qint64> id);
    QToolButton *button() const { return m_button; }

    void openBackupPaths();

private:
    void rebuild();

    qint64 m_tabId;
    const PathPickers m_pickers;
    std::optional<qint64> m_currentOptionId;
    QToolButton *m_button = nullptr;
};

// For the browser's URL bar row.
QWidget *createTabBackupButton(int tabId, const PathPickers &pickers, QWidget *parent);
