#include "workspace/PendingShortcutRequest.h"

#include "workspace/ProjectTreeModel.h"
#include "workspace/ProjectsPanelState.h"

PendingShortcutRequest &PendingShortcutRequest::current()
{
    static PendingShortcutRequest s_request;
    return s_request;
}

void PendingShortcutRequest::clear()
{
    purpose = PressedShortCutKeyPurpose::none;
    timestamp.reset();
    matchedPath.reset();
}

void matchPendingRequest(SendActions &send, const QString &path, qint64 receiptUsecs, bool underMonitoredFolder)
{
    PendingShortcutRequest &request = PendingShortcutRequest::current();
    if (!request.timestamp)
        return;
    // Integer division truncates toward zero on both steps, as the runner's clock expects.
    const qint64 requestUsecs = *request.timestamp / 1000;
    const qint64 ms = (receiptUsecs - requestUsecs) / 1000;
    if (ms < -500 || ms > 2000)
        return;
    request.matchedPath = path;
    runPendingRequest(send, underMonitoredFolder);
}

void runPendingRequest(SendActions &send, bool underMonitoredFolder)
{
    PendingShortcutRequest &request = PendingShortcutRequest::current();
    if (!request.matchedPath)
        return;
    const QString path = *request.matchedPath;
    const PressedShortCutKeyPurpose purpose = request.purpose;
    // Cleared first: the actions below may start a new request of their own.
    request.clear();
    switch (purpose) {
    case PressedShortCutKeyPurpose::all:
        send.sendAllForFile(path);
        break;
    case PressedShortCutKeyPurpose::selectedAndAll:
        send.sendSelectedAndAllForFile(path);
        break;
    case PressedShortCutKeyPurpose::scrollToFile:
        if (underMonitoredFolder) {
            if (ProjectsPanelState *panel = ProjectsPanelState::current())
                panel->treeModel()->revealFileInTree(path);
        }
        break;
    case PressedShortCutKeyPurpose::snippets:
    case PressedShortCutKeyPurpose::none:
        break;
    }
}
