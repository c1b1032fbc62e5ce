#include "page/AnswerHandlers.h"

QFuture<void> AnswerHandlers::autoApplyAnsweredBlocks(const AnswerTab &, const AnswerEvent &)
{
    return QtFuture::makeReadyFuture();
}

QFuture<void> AnswerHandlers::saveBlockFromPage(const AnswerTab &, const AnswerCodeBlock &)
{
    return QtFuture::makeReadyFuture();
}

QFuture<void> AnswerHandlers::diffBlockFromPage(const AnswerTab &, const AnswerCodeBlock &)
{
    return QtFuture::makeReadyFuture();
}

void AnswerHandlers::refuseBlockPath(const QString &, const QString &)
{
}
