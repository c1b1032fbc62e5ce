#include "apply/WriteConsent.h"

#include "apply/ApplyUi.h"
#include "apply/PathList.h"
#include "common/PathGuard.h"
#include "common/PathRules.h"
#include "shell/Translate.h"
#include "workspace/WorkspaceStore.h"

#include <algorithm>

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
                                       {{QStringLiteral("%s"), leftToRight(PathGuard::visible(path))},
                                        {QStringLiteral("%r"), translate(reason)}}),
                         4000);
}

QStringList WriteConsent::refuseUnwritable(ApplyUi &ui, const QStringList &paths)
{
    QList<Refusal> refused;
    QStringList named;
    for (const QString &path : paths) {
        const PathGuard::Verdict verdict = PathGuard::judgeAnywhere(path);
        if (verdict == PathGuard::Verdict::allowed)
            continue;
        refused.append({path, verdict});
        named.append(path);
    }
    tellUnwritable(ui, refused);
    return named;
}

void WriteConsent::tellUnwritable(ApplyUi &ui, const QList<Refusal> &refused)
{
    QList<std::pair<PathGuard::Verdict, QStringList>> byReason;
    for (const Refusal &refusal : refused) {
        const PathGuard::Verdict verdict = refusal.verdict;
        auto group =
            std::find_if(byReason.begin(), byReason.end(), [verdict](const auto &g) { return g.first == verdict; });
        if (group == byReason.end())
            byReason.append({verdict, {refusal.path}});
        else
            group->second.append(refusal.path);
    }
    QStringList lines;
    for (const auto &[verdict, group] : std::as_const(byReason)) {
        lines.append(translateWith(QStringLiteral("%s cannot be written: %r"),
                                   {{QStringLiteral("%s"), PathList::shown(group, QStringLiteral(", "))},
                                    {QStringLiteral("%r"), translate(PathGuard::reasonText(verdict))}}));
    }
    if (!lines.isEmpty())
        ui.showErrorSnackBar(lines.join(QLatin1Char('\n')), 4000);
}

bool WriteConsent::mayEverWrite(ApplyUi &ui, const QString &path)
{
    return refuseUnwritable(ui, {path}).isEmpty();
}

QFuture<std::optional<WriteScope>> WriteConsent::judge(ApplyUi &ui, const QString &path, Intent intent)
{
    using Answer = std::optional<WriteScope>;
    if (!mayEverWrite(ui, path))
        return QtFuture::makeReadyFuture(Answer());
    const WorkspacePtr workspace = WorkspaceStore::activeWorkspace();
    const WriteScope projects = workspace ? WriteScope::within(workspace->importedProjectFolderPaths) : WriteScope();
    if (projects.judgeWrite(path).verdict == PathGuard::Verdict::allowed)
        return QtFuture::makeReadyFuture(Answer(projects));
    // What the user is asked about is the place the path leads to now.
    const WriteScope agreed = WriteScope::exactly(path);
    return askOutsideProjects(ui, {path}, intent == Intent::remove ? 1 : 0)
        .then(QtFuture::Launch::Sync, [agreed](bool yes) { return yes ? Answer(agreed) : Answer(); });
}

QFuture<bool> WriteConsent::askOutsideProjects(ApplyUi &ui, const QStringList &paths, qsizetype removals)
{
    const bool removes = removals > 0;
    const QString title =
        translate(removes ? QStringLiteral("Delete Outside Projects") : QStringLiteral("Save Outside Projects"));
    const QString confirm = translate(removes ? QStringLiteral("Delete") : QStringLiteral("Save"));
    if (paths.size() == 1) {
        return ui.confirmChangedFile(
            title,
            translateWith(
                removes ? QStringLiteral("%v is outside the project folders of the active workspace. Delete it anyway?")
                        : QStringLiteral("%v is outside the project folders of the active workspace. Save it anyway?"),
                {{QStringLiteral("%v"), leftToRight(paths[0])}}),
            confirm);
    }
    QStringList folders;
    for (const QString &path : paths) {
        const QString folder = PathRules::dirName(path);
        if (folders.isEmpty() || folders.last() != folder) // a card's files come folder by folder
            folders.append(folder);
    }
    folders.removeDuplicates();
    const QString english =
        !removes ? QStringLiteral("%n files are outside the project folders of the active workspace, in %v. Save them "
                                  "anyway?")
        : removals == paths.size()
            ? QStringLiteral("%n files are outside the project folders of the active workspace, in %v. Delete them "
                             "anyway?")
            : QStringLiteral("%n files are outside the project folders of the active workspace, in %v. %d of them "
                             "will be deleted. Save and delete them anyway?");
    return ui.confirmChangedFile(
        title,
        translateWith(english, {{QStringLiteral("%n"), QString::number(paths.size())},
                                {QStringLiteral("%v"), PathList::shown(folders, QStringLiteral(", "))},
                                {QStringLiteral("%d"), QString::number(removals)}}),
        confirm);
}
