#pragma once

#include "browser/AnswerHandlers.h"

#include <QList>
#include <QPair>

// Records what the page bridge hands to the file-writing side.
struct RecordingAnswerHandlers : AnswerHandlers
{
    QList<QPair<Tab, AnswerEvent>> applied;
    QList<AnswerCodeBlock> saved;
    QList<AnswerCodeBlock> diffed;

    QFuture<void> autoApplyAnsweredBlocks(const Tab &tab, const AnswerEvent &event) override
    {
        applied.append({tab, event});
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> saveBlockFromPage(const Tab &, const AnswerCodeBlock &block) override
    {
        saved.append(block);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> diffBlockFromPage(const Tab &, const AnswerCodeBlock &block) override
    {
        diffed.append(block);
        return QtFuture::makeReadyFuture();
    }
};
