#pragma once

#include "workspace/Workspace.h"

#include <QObject>
#include <QPointer>
#include <optional>

class DriveWatcher;
class ProjectTreeModel;

// What the projects panel shows and does, without its widgets: the active workspace, its project
// trees, adding and removing projects with their console processes. The drive watcher and the
// hotkey requests reach it through current().
class ProjectsPanelState : public QObject
{
    Q_OBJECT
public:
    // `watcher` is told the active workspace's monitored folders; it outlives the state.
    explicit ProjectsPanelState(DriveWatcher &watcher, QObject *parent = nullptr);
    // Ends every console process started since the start (the panel is gone).
    ~ProjectsPanelState() override;

    // The state of the panel on screen, or null.
    static ProjectsPanelState *current();

    bool loading() const { return m_loading; }
    WorkspacePtr activeWorkspace() const { return m_activeWorkspace; }
    ProjectTreeModel *treeModel() const { return m_tree; }

    // Loads the workspaces and shows the active one; drops projects and monitored paths that no
    // longer exist.
    void init();
    // After a workspace switch: forgets the trees now and loads again on the next turn of the loop.
    void reloadActiveWorkspace();

    struct AddResult
    {
        bool added = false;
        QString title; // the error dialog, when not added
        QString message;
    };
    AddResult addProjectFolder(const QString &path);
    // Removes a project the user confirmed to delete.
    void deleteProject(const QString &path);
    void attachProject(const QString &path);
    // The project folders in a new order (the same folders), saved; the monitored paths stay.
    void setProjectOrder(const QStringList &paths);

    static std::optional<QString> findNestedProject(const QString &path, const QStringList &projects);
    // True when the path lies under one of the monitored folders (the drive watcher's test).
    bool liesUnderMonitoredFolder(const QString &path) const;

signals:
    void changed();
    // The workspaces could not be saved: the panel shows what the file holds again. The message
    // is translated and carries the system's reason.
    void saveFailed(const QString &message);

private:
    void publishWatchedFolders();
    bool save();

    bool m_loading = true;
    WorkspacePtr m_activeWorkspace;
    DriveWatcher &m_watcher;
    ProjectTreeModel *m_tree;
};
