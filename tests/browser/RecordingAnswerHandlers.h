/*
 * Test double for `AnswerHandlers` that records each call's arguments in public lists, in call
 * order. It returns already finished futures, so callers continue at once.
 */
#pragma once

#include "page/AnswerHandlers.h"

#include <QList>
#include <QPair>
#include <QStringList>

// Records what the page bridge hands to the file-writing side.
struct RecordingAnswerHandlers : AnswerHandlers
{
    QList<QPair<AnswerTab, AnswerEvent>> applied;
    QList<AnswerCodeBlock> saved;
    QList<AnswerCodeBlock> diffed;
    QStringList refusedPaths;

    QFuture<void> autoApplyAnsweredBlocks(const AnswerTab &tab, const AnswerEvent &event) override
    {
        applied.append({tab, event});
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> saveBlockFromPage(const AnswerTab &, const AnswerCodeBlock &block) override
    {
        saved.append(block);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> diffBlockFromPage(const AnswerTab &, const AnswerCodeBlock &block) override
    {
        diffed.append(block);
        return QtFuture::makeReadyFuture();
    }
    // Keeps only the refused path; the second argument is dropped.
    void refuseBlockPath(const QString &path, const QString &) override { refusedPaths.append(path); }
};
