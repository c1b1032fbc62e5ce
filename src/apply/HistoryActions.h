#pragma once

#include "apply/CodeBlockInfo.h"

#include <QFuture>
#include <QObject>
#include <functional>

class ApplyUi;

// The actions of a history card on recorded changes, which they change in place. Each records
// what it is about to do in the history before it writes (a failed save stops it before its
// writes) and names its entry as unfinished until it is done, so after a crash the next start
// finds a card that says done for a file still as before, and sets it right; the next action on
// such a card settles it without a question or a write as well. Before one of them
// overwrites or deletes a file that holds neither side of its change, the user is asked (through
// `ui`, which must outlive the action); content that looks like our own file instruction is never
// written back.
class HistoryActions
{
public:
    using Refresh = std::function<void()>;

    enum class Touch { overwrite, remove };
    // True when the file is as the change left it (or as it was when the change was made, for a
    // pending one), or when the user agrees to go on anyway.
    static QFuture<bool> confirmUnchanged(ApplyUi &ui, const CodeBlockInfo &change, Touch touch);

    // Undo of one written change: deletes a created file, writes an updated file's old content
    // back. A file that already is as before the change (a write recorded ahead that a crash cut
    // short) is marked undone without a question or a write. True when undone; saves the history
    // but does not refresh.
    static QFuture<bool> restoreFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change);
    // Writes a pending change again; a file that already holds its content is marked written
    // without a write. True when written; saves the history but does not refresh.
    static QFuture<bool> reapplyFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change);

    static QFuture<void> createFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                                           Refresh refresh);
    static QFuture<void> writeFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                                          Refresh refresh);
    static QFuture<void> undoFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                                         Refresh refresh);
    // Every write of the history (Create, Update, Save All, Undo, re-apply) is judged like a save
    // from the page first (WriteConsent), off the UI thread; an action over many files asks one
    // question for all of them, and Cancel leaves every file as it is. While an action runs, another
    // on any of its changes starts nothing.
    static QFuture<void> saveAllFromHistory(ApplyUi &ui, QObject *context, const QList<CodeBlockInfoPtr> &changes,
                                            Refresh refresh);
    // Undoes the written ones among `changes` (all of one entry's, in entry order), the last first.
    static QFuture<void> undoAllFromHistory(ApplyUi &ui, QObject *context, const QList<CodeBlockInfoPtr> &changes,
                                            Refresh refresh);

    // Whether a card's action on `change` is under way.
    static bool isRunning(const CodeBlockInfoPtr &change);

    // Once the history is loaded at start: the changes of the entries a kill may have cut short
    // (recorded ahead of their writes, by an answer or a card's action) are checked against the
    // disk both ways. One recorded as written whose file does not hold it is pending again, one
    // recorded as undone whose file still holds it is written again; the user is told once which
    // files were found so (through `ui`, which must outlive the check), and the history is saved
    // before the entries stop being named as unfinished.
    static QFuture<void> settleUnfinishedAtStart(ApplyUi &ui);
};
