#pragma once

#include "apply/AllowedPathSet.h"
#include "shell/ui/PathPickers.h"

#include <QHash>
#include <QPointer>
#include <QWidget>
#include <optional>

class AllowedPathSetCard;
class InsertPermissionButton;
class LazyCardColumn;
class QScrollArea;

// The "Insert Settings" page of one tab: AI Provided Path and the allowed-path sets, each with its
// default and use toggles. Every change goes straight to the settings and is saved; the page and
// the tab's button always show the same selection. Only the cards in view are built, and a change
// builds again only the cards it changes.
class InsertSettingsDialog : public QWidget
{
    Q_OBJECT
public:
    // `pickers` are handed to the allowed-path editors it opens.
    InsertSettingsDialog(InsertPermissionButton *button, PathPickers pickers, QWidget *parent = nullptr);

    qint64 tabId() const { return m_tabId; }
    std::optional<qint64> selection() const { return m_selection; }
    QList<AllowedPathSetCard *> cards() const;

    void selectInsertPermission(qint64 choice);
    void toggleDefaultAllowedPath(qint64 choice);
    // Refused with a message while another tab uses the set; otherwise asks first.
    void requestDelete(const AllowedPathSet &set);
    void deleteAllowedPathSet(qint64 setId);
    // The editor for a set, or for a new one.
    void openEditor(std::optional<qint64> setId);
    // After the editor stored a set: save the settings and show them.
    void takeSettings();

    bool isExpanded(qint64 setId) const;
    void setExpanded(qint64 setId, bool expanded);
    void scheduleRebuild();

private:
    void rebuild();
    QWidget *makeCard(int index);
    QByteArray stateOf(int index) const;

    QPointer<InsertPermissionButton> m_button;
    const PathPickers m_pickers;
    qint64 m_tabId;
    std::optional<qint64> m_selection;
    QHash<qint64, bool> m_expanded;
    QScrollArea *m_scroll = nullptr;
    bool m_rebuildPending = false;
    QPointer<LazyCardColumn> m_column;
    QList<qint64> m_shownIds; // the AI Provided Path row, then the sets
};
