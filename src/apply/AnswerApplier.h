#pragma once

#include "apply/ActionBlock.h"
#include "page/AnswerTab.h"
#include "apply/CodeBlockInfo.h"
#include "page/AnswerEvent.h"

#include <QFuture>
#include <optional>

class ApplyUi;

// Turns the code blocks of AI answers into file creations and updates and records them in the
// action history. Nothing is built, written or recorded unless the user is signed in. Everything
// runs on the UI thread's event loop; disk work and diffs run in workers. `ui` shows what the work
// leads to and must outlive it.
class AnswerApplier
{
public:
    // A pending creation (nothing at the path) or update (a regular UTF-8 text file); none for a
    // folder, a file that is not text, or while signed out.
    static QFuture<std::optional<CodeBlockInfo>> buildPendingChange(const AnswerCodeBlock &block,
                                                                    const LocalTime &time);

    // An answer is complete: writes what the tab's insert permission allows, one change after
    // the other, and records one entry with all its changes, written ones as written, refused and
    // failed ones pending. The entry is recorded with the first write and saved again as later
    // writes go, each write recorded before it happens.
    static QFuture<void> autoApplyAnsweredBlocks(ApplyUi &ui, const AnswerTab &tab, const AnswerEvent &event);
    // Writes without recording; gives every change, written ones marked, the others pending.
    static QFuture<QList<CodeBlockInfoPtr>> applyPendingChanges(ApplyUi &ui, const QList<CodeBlockInfoPtr> &changes,
                                                                const AnswerTab &tab);

    // The page's save button: writes without asking the insert permission.
    static QFuture<void> saveBlockFromPage(ApplyUi &ui, const AnswerTab &tab, const AnswerCodeBlock &block);
    // The page's diff button: completes once the Difference Checker has been asked to open.
    static QFuture<void> diffBlockFromPage(ApplyUi &ui, const AnswerTab &tab, const AnswerCodeBlock &block);
    // Shows the Difference Checker for a change and, on confirm, writes and records the result
    // as a new entry; the given change itself is never modified. The path is judged like a save
    // from the page.
    static QFuture<void> openDiffCheckerAndApply(ApplyUi &ui, QObject *context, const CodeBlockInfo &change);

    // Appends an entry and refreshes the history panel after the save.
    static QFuture<void> record(ApplyUi &ui, const ActionBlock &block);
    // Passes a history save on; a failed one is shown once (until a save succeeds again) with the
    // system's reason, and still fails.
    static QFuture<void> tellIfUnsaved(ApplyUi &ui, const QFuture<void> &save);
};
