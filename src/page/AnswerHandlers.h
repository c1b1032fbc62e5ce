#pragma once

#include "page/AnswerTab.h"
#include "page/AnswerEvent.h"

#include <QFuture>

// Where the page bridge hands answers and the page's save and diff buttons to the code that
// writes files. The default does nothing; the program hands the applying side's one to the browser.
class AnswerHandlers
{
public:
    virtual ~AnswerHandlers() = default;

    // An answer is complete: apply its blocks as the tab's insert permission allows.
    virtual QFuture<void> autoApplyAnsweredBlocks(const AnswerTab &tab, const AnswerEvent &event);
    // The page's save button on one block: write it now.
    virtual QFuture<void> saveBlockFromPage(const AnswerTab &tab, const AnswerCodeBlock &block);
    // The page's diff button on one block: open the Difference Checker.
    virtual QFuture<void> diffBlockFromPage(const AnswerTab &tab, const AnswerCodeBlock &block);
    // A save or diff button named a path that may not be written; `reason` is English, untranslated.
    virtual void refuseBlockPath(const QString &path, const QString &reason);
};
