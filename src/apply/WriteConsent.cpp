#include "apply/WriteConsent.h"

#include "apply/ApplyUi.h"
#include "common/PathGuard.h"
#include "shell/Translate.h"
#include "workspace/WorkspaceStore.h"

bool WriteConsent::isInsideProjects(const QString &path)
{
    const WorkspacePtr workspace = WorkspaceStore::activeWorkspace();
    if (!workspace)
        return false;
    // Judged by where the path really leads: a link in a project to elsewhere is outside.
    return PathGuard::judge(path, PathGuard::Scope{false, workspace->importedProjectFolderPaths, {}}) ==
           PathGuard::Verdict::allowed;
}

void WriteConsent::showRefusal(ApplyUi &ui, const QString &path, const QString &reason)
{
    ui.showErrorSnackBar(translateWith(QStringLiteral("%s cannot be written: %r"),
                                       {{QStringLiteral("%s"), path}, {QStringLiteral("%r"), translate(reason)}}),
                         4000);
}

bool WriteConsent::mayEverWrite(ApplyUi &ui, const QString &path)
{
    const PathGuard::Verdict verdict = PathGuard::judgeAnywhere(path);
    if (verdict == PathGuard::Verdict::allowed)
        return true;
    showRefusal(ui, path, PathGuard::reasonText(verdict));
    return false;
}

QFuture<bool> WriteConsent::judge(ApplyUi &ui, const QString &path, Intent intent)
{
    if (!mayEverWrite(ui, path))
        return QtFuture::makeReadyFuture(false);
    if (isInsideProjects(path))
        return QtFuture::makeReadyFuture(true);
    if (intent == Intent::remove) {
        return ui.confirmChangedFile(
            translate(QStringLiteral("Delete Outside Projects")),
            translateWith(
                QStringLiteral("%v is outside the project folders of the active workspace. Delete it anyway?"),
                {{QStringLiteral("%v"), path}}),
            translate(QStringLiteral("Delete")));
    }
    return ui.confirmChangedFile(
        translate(QStringLiteral("Save Outside Projects")),
        translateWith(QStringLiteral("%v is outside the project folders of the active workspace. Save it anyway?"),
                      {{QStringLiteral("%v"), path}}),
        translate(QStringLiteral("Save")));
}
