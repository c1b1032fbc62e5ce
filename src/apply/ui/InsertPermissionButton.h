#pragma once

#include "apply/TabInsertPermission.h"
#include "shell/ui/PathPickers.h"

#include <QWidget>
#include <optional>

class QToolButton;

// A browser tab's Insert Permission button: it holds the tab's permission for as long as the tab
// is open (set up from the default, released when the tab closes), is lit while the tab has one,
// and opens the Insert Settings page.
class InsertPermissionButton : public QWidget
{
    Q_OBJECT
public:
    // `pickers` are handed to the Insert Settings page it opens.
    InsertPermissionButton(qint64 tabId, PathPickers pickers, QWidget *parent = nullptr);
    ~InsertPermissionButton() override;

    qint64 tabId() const { return m_state.tabId; }
    std::optional<qint64> selectedPathId() const { return m_state.selectedPathId; }
    TabInsertPermission &state() { return m_state; }
    QToolButton *button() const { return m_button; }
    bool isLit() const;

    void selectInsertPermission(qint64 choice);
    void deleteAllowedPathSet(qint64 setId);
    void openInsertSettings();
    // Redraws the icon for the current permission.
    void rebuild();

private:
    TabInsertPermission m_state;
    const PathPickers m_pickers;
    QToolButton *m_button = nullptr;
};
