#include "page/AnswerHandlers.h"

#include <memory>

namespace {
std::unique_ptr<AnswerHandlers> &current()
{
    static std::unique_ptr<AnswerHandlers> s_handlers = std::make_unique<AnswerHandlers>();
    return s_handlers;
}
} // namespace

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

AnswerHandlers &AnswerHandlers::instance()
{
    return *current();
}

void AnswerHandlers::setInstance(AnswerHandlers *handlers)
{
    current().reset(handlers ? handlers : new AnswerHandlers);
}
