#pragma once

#include "shell/ui/PathPickers.h"
#include "shell/ui/UiKit.h"

#include <QWidget>
#include <functional>

class DriveWatcher;
class ProjectFileTree;
class ProjectsPanelState;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class SendActions;

// The left column of the home layout: the active workspace's label and buttons, then one file
// tree per project folder. Registered under GlobalKeys::projectsPanel while it exists; when it
// goes, every console process started for a project ends.
class ProjectsPanel : public QWidget
{
    Q_OBJECT
public:
    // `watcher` follows the active workspace's monitored folders; the tree sends through `send`.
    // Both outlive the panel. `pickers` open the folder dialog of "Add Folder".
    ProjectsPanel(DriveWatcher &watcher, SendActions &send, PathPickers pickers, double width, double height,
                  QWidget *parent = nullptr);
    ~ProjectsPanel() override;

    ProjectsPanelState *state() const { return m_state; }
    ProjectFileTree *fileTree() const { return m_tree; }

    void updatePanelSize(double width, double height);
    void rebuild();

    // The "Add Folder" button: the folder picker, then addProjectFolderAt.
    void addProjectFolder();
    void addProjectFolderAt(const QString &path);
    // Asks first; the project goes only on "Delete".
    void deleteProject(const QString &path);
    void reloadActiveWorkspace();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeaderRow();
    // The header's rows at the panel's width.
    void fitHeader();
    // The screens the header buttons push above the home.
    void openProjectOrder();
    void openExtensionManager();
    void openEditWorkspaces();

    ProjectsPanelState *m_state;
    const PathPickers m_pickers;
    double m_width;
    double m_height;
    QScrollArea *m_header;
    // Where focus was in the header when a reload hid it, for the header built after it.
    UiKit::FocusSpot m_headerFocus;
    ProjectFileTree *m_tree;
    QLabel *m_empty;
};
