#pragma once

#include "workspace/Workspace.h"

#include <QList>

// The process-wide list of workspaces (`UserWorkspaces`) and its file, workspaces.json. Loads and
// saves run on the UI thread, one after the other.
class WorkspaceStore
{
public:
    static QList<WorkspacePtr> &userWorkspaces();

    // Made once per run, on first use: active, "New Workspace", no paths.
    static WorkspacePtr defaultWorkspace();

    // The file in the data folder, written with the default workspace when it does not exist.
    // "" with `error` set when the data folder cannot be had.
    static QString workspacesFile(QString *error = nullptr);
    static bool writeDefaultWorkspaces(const QString &path, QString *error = nullptr);

    // Never fails: anything unusable gives a list holding the default workspace.
    static QList<WorkspacePtr> readWorkspaces();
    static void loadWorkspaces();
    // On a failure the list and every workspace in it are put back as the file holds them (the
    // same objects, so the screens that hold them show what is stored), and `error` says why.
    static bool saveWorkspaces(QString *error = nullptr);
    // The translated words for a failed save, with the system's reason.
    static QString saveFailedMessage(const QString &error);

    static WorkspacePtr activeWorkspace();
};
