#pragma once

#include "workspace/Workspace.h"

#include <QSet>
#include <QWidget>
#include <functional>

class BackupDialog;
class DeferredCall;
class LazyCardColumn;
class QScrollArea;

// A page listing every workspace: add, activate, rename and delete them. Each change is saved at
// once; the page reports, when the user leaves it, the workspace that was activated or the active
// one that was renamed (none otherwise), so the projects panel reloads only then.
class EditWorkspacesScreen : public QWidget
{
    Q_OBJECT
public:
    explicit EditWorkspacesScreen(std::function<void(WorkspacePtr chosen)> onLeft, QWidget *parent = nullptr);

    WorkspacePtr chosenWorkspace() const { return m_chosen; }

    // The workspaces by label, comparing UTF-16 code units.
    static QList<WorkspacePtr> sortedWorkspaces();

    void addWorkspace();
    void activateWorkspace(const QString &id);
    BackupDialog *openRenameDialog(const QString &id, const QString &label);
    // Blank text changes nothing.
    void renameWorkspace(const QString &id, const QString &text);
    // Refused for the active workspace; otherwise asks first.
    BackupDialog *requestDelete(const QString &id);
    void deleteWorkspace(const QString &id);
    void goBack();

    bool isExpanded(const QString &id) const { return m_expanded.contains(id); }
    void setExpanded(const QString &id, bool expanded);

private:
    // Brings the list up to the store: tiles that came, went or moved, and those whose workspace
    // changed, are made again; the others stay.
    void rebuild();
    QWidget *buildTile(const WorkspacePtr &workspace);
    QString stateOf(const WorkspacePtr &workspace) const;
    // After the next rebuild, focus goes to this control of this workspace's tile.
    void focusAfterRebuild(const QString &id, const char *control);

    std::function<void(WorkspacePtr)> m_onLeft;
    WorkspacePtr m_chosen;
    QSet<QString> m_expanded;
    QScrollArea *m_scroll;
    LazyCardColumn *m_column = nullptr;
    QList<WorkspacePtr> m_shown; // the tiles' workspaces, in the column's order
    QString m_focusId;
    const char *m_focusControl = nullptr;
    DeferredCall *m_rebuild;
};
