#include "workspace/ui/WorkspaceServices.h"

#include "send/PendingShortcutHandoff.h"
#include "shell/ui/Navigator.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ProjectsPanelState.h"
#include "workspace/ui/EditWorkspacesScreen.h"
#include "workspace/ui/ExtensionManagerScreen.h"
#include "workspace/ui/ProjectOrderScreen.h"
#include "workspace/ui/ProjectsPanel.h"

#include <QPointer>

void installWorkspaceServices()
{
    ProjectsPanel::Screens screens;
    screens.projectOrder = [](ProjectsPanel *panel) {
        const WorkspacePtr workspace = panel->state()->activeWorkspace();
        if (Navigator *nav = navigatorOf(panel); nav && workspace)
            nav->push(new ProjectOrderScreen(workspace->importedProjectFolderPaths));
    };
    screens.extensionManager = [](ProjectsPanel *panel) {
        if (Navigator *nav = navigatorOf(panel))
            nav->push(new ExtensionManagerScreen);
    };
    screens.editWorkspaces = [](ProjectsPanel *panel) {
        QPointer<ProjectsPanel> owner(panel);
        if (Navigator *nav = navigatorOf(panel))
            nav->push(new EditWorkspacesScreen([owner](const WorkspacePtr &chosen) {
                if (chosen && owner)
                    owner->reloadActiveWorkspace();
            }));
    };
    ProjectsPanel::setScreens(std::move(screens));
    PendingShortcutHandoff::setStarter([](PressedShortCutKeyPurpose purpose, qint64 timestamp) {
        DriveWatcher::instance()->startPendingShortcutRequest(purpose, timestamp);
    });
}
