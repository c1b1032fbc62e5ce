#include "apply/AppliedAnswerHandlers.h"

#include "apply/AnswerApplier.h"
#include "apply/ApplyUi.h"
#include "common/PathGuard.h"
#include "shell/Translate.h"
#include "workspace/WorkspaceStore.h"

#include <QPromise>

AppliedAnswerHandlers::AppliedAnswerHandlers(ApplyUi &ui) : m_ui(ui)
{
}

QFuture<void> AppliedAnswerHandlers::autoApplyAnsweredBlocks(const AnswerTab &tab, const AnswerEvent &event)
{
    return AnswerApplier::autoApplyAnsweredBlocks(m_ui, tab, event);
}

QFuture<void> AppliedAnswerHandlers::diffBlockFromPage(const AnswerTab &tab, const AnswerCodeBlock &block)
{
    return AnswerApplier::diffBlockFromPage(m_ui, tab, block);
}

bool AppliedAnswerHandlers::isInsideProjects(const QString &path)
{
    const WorkspacePtr workspace = WorkspaceStore::activeWorkspace();
    if (!workspace)
        return false;
    // Judged by where the path really leads: a link in a project to elsewhere is outside.
    return PathGuard::judge(path, PathGuard::Scope{false, workspace->importedProjectFolderPaths, {}}) ==
           PathGuard::Verdict::allowed;
}

void AppliedAnswerHandlers::refuseBlockPath(const QString &path, const QString &reason)
{
    m_ui.showErrorSnackBar(
        translateWith(QStringLiteral("%s cannot be written: %r"),
                      {{QStringLiteral("%s"), path}, {QStringLiteral("%r"), translate(reason)}}),
        4000);
}

QFuture<void> AppliedAnswerHandlers::saveBlockFromPage(const AnswerTab &tab, const AnswerCodeBlock &block)
{
    if (isInsideProjects(block.filePath))
        return AnswerApplier::saveBlockFromPage(m_ui, tab, block);

    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    const QString message =
        translateWith(QStringLiteral("%v is outside the project folders of the active workspace. Save it anyway?"),
                      {{QStringLiteral("%v"), block.filePath}});
    m_ui.confirmChangedFile(translate(QStringLiteral("Save Outside Projects")), message, translate(QStringLiteral("Save")))
        .then(QtFuture::Launch::Sync, [this, tab, block, promise](bool confirmed) {
            if (!confirmed) {
                promise->finish();
                return;
            }
            AnswerApplier::saveBlockFromPage(m_ui, tab, block).then(QtFuture::Launch::Sync, [promise] { promise->finish(); });
        });
    return done;
}
