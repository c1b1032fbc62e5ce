#include "workspace/ui/WorkspaceServices.h"

#include "browser/BrowserHooks.h"
#include "send/PendingShortcutHandoff.h"
#include "shell/ui/HomePanels.h"
#include "workspace/DriveWatcher.h"
#include "workspace/ui/ProjectsPanel.h"

void installWorkspaceServices()
{
    // The home layout gives the panel its geometry; the size is taken from there.
    HomePanels::setProjectsPanelFactory([](QWidget *parent) { return new ProjectsPanel(0, 0, parent); });
    PendingShortcutHandoff::setStarter([](PressedShortCutKeyPurpose purpose, qint64 timestamp) {
        DriveWatcher::instance()->startPendingShortcutRequest(purpose, timestamp);
    });
    // The browser's start-up starts the watcher.
    BrowserHooks::startDriveWatcher = [] { DriveWatcher::instance()->startDriveWatcher(); };
}
