#include "apply/AppliedAnswerHandlers.h"

#include "apply/AnswerApplier.h"
#include "apply/ApplyUi.h"
#include "apply/WriteConsent.h"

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
    return WriteConsent::isInsideProjects(path);
}

void AppliedAnswerHandlers::refuseBlockPath(const QString &path, const QString &reason)
{
    WriteConsent::showRefusal(m_ui, path, reason);
}

QFuture<void> AppliedAnswerHandlers::saveBlockFromPage(const AnswerTab &tab, const AnswerCodeBlock &block)
{
    return AnswerApplier::saveBlockFromPage(m_ui, tab, block);
}
