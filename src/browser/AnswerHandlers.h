#pragma once

#include "browser/AnswerEvent.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>

// Where the page bridge hands answers and the page's save and diff buttons to the code that
// writes files. The default does nothing; the applying side installs the real one.
class AnswerHandlers
{
public:
    // The tab an answer came from, as it is when the event is handled.
    struct Tab
    {
        qint64 tabId = 0;
        QString currentUrl;
        QString userPrompt;        // from the tab's latest accepted "answering" event
        QPointer<QObject> context; // the tab's page; gone once the tab is closed
    };

    virtual ~AnswerHandlers() = default;

    // An answer is complete: apply its blocks as the tab's insert permission allows.
    virtual QFuture<void> autoApplyAnsweredBlocks(const Tab &tab, const AnswerEvent &event);
    // The page's save button on one block: write it now.
    virtual QFuture<void> saveBlockFromPage(const Tab &tab, const AnswerCodeBlock &block);
    // The page's diff button on one block: open the Difference Checker.
    virtual QFuture<void> diffBlockFromPage(const Tab &tab, const AnswerCodeBlock &block);

    static AnswerHandlers &instance();
    // Takes ownership; null restores the default.
    static void setInstance(AnswerHandlers *handlers);
};
