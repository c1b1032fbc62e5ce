#include "apply/HistoryActions.h"

#include "apply/ActionHistory.h"
#include "apply/AnswerApplier.h"
#include "apply/ApplyUi.h"
#include "apply/FileOperations.h"
#include "apply/PathList.h"
#include "apply/WriteConsent.h"
#include "common/FileText.h"
#include "common/LogCategories.h"
#include "common/PathGuard.h"
#include "shell/Translate.h"
#include "workspace/WorkspaceStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QtConcurrent>
#include <stdexcept>

namespace {

QObject *uiThread()
{
    return QCoreApplication::instance();
}

using Touch = HistoryActions::Touch;

} // namespace

namespace {

// What a file holds now: nothing, something that is not readable text (`text` none), or text.
struct Seen
{
    bool exists = false;
    bool link = false; // a link at the name, dangling or not
    std::optional<QString> text;
};

Seen probe(const QString &path)
{
    Seen seen;
    seen.link = QFileInfo(path).isSymLink();
    seen.exists = FileOperations::entityExists(path);
    if (seen.exists)
        seen.text = FileText::readFile(path).text;
    return seen;
}

// Asks before a file that holds neither side of a change is overwritten or deleted.
QFuture<bool> askChanged(ApplyUi &ui, const QString &path, Touch touch)
{
    const bool remove = touch == Touch::remove;
    return ui.confirmChangedFile(
        translate(QStringLiteral("File Changed")),
        translateWith(remove ? QStringLiteral("%v has changed since this change was recorded. Delete it anyway?")
                             : QStringLiteral("%v has changed since this change was recorded. Overwrite it anyway?"),
                      {{QStringLiteral("%v"), leftToRight(path)}}),
        translate(remove ? QStringLiteral("Delete") : QStringLiteral("Overwrite")));
}

} // namespace

QFuture<bool> HistoryActions::confirmUnchanged(ApplyUi &ui, const CodeBlockInfo &change, Touch touch)
{
    const QString path = change.filePath;
    // A pending creation expects no file; the others expect the content they recorded.
    std::optional<QString> expected;
    if (change.buttonOption == ButtonOption::update)
        expected = change.oldContent;
    else if (change.buttonOption != ButtonOption::create)
        expected = change.targetString;
    return QtConcurrent::run([path]() { return probe(path); })
        .then(uiThread(),
              [&ui, path, touch, expected](const Seen &seen) {
                  if (!seen.exists || (expected && seen.text == expected))
                      return QtFuture::makeReadyFuture(true); // nothing there to overwrite or delete
                  return askChanged(ui, path, touch);
              })
        .unwrap();
}

namespace {

// Shown even when the card that started the write has been rebuilt meanwhile: the user asked for
// the write and must learn that it failed.
void showFailure(ApplyUi &ui, const QString &text, const QString &error)
{
    ui.showErrorSnackBar(translateWith(text, {{QStringLiteral("%v"), translateMessage(error)}}), 2000);
}

void showWriteFailure(ApplyUi &ui, bool creates, const QString &error)
{
    showFailure(ui, creates ? QStringLiteral("Failed to create file: %v") : QStringLiteral("Failed to update file: %v"),
                error);
}

void showDeleteFailure(ApplyUi &ui, const QString &path, const FileOperationResult &deleted)
{
    const QString reason = deleted.os.text.isEmpty() ? deleted.error.value_or(QString()) : deleted.os.text;
    ui.showErrorSnackBar(
        translateWith(QStringLiteral("Failed to delete file: %v"),
                      {{QStringLiteral("%v"), leftToRight(path) + QStringLiteral(": ") + translate(reason)}}),
        2000);
}

void markUndone(CodeBlockInfo &change)
{
    if (change.buttonOption == ButtonOption::created) {
        change.buttonOption = ButtonOption::create;
        change.entityPathExist = false;
    } else {
        change.buttonOption = ButtonOption::update;
    }
}

bool isPending(ButtonOption state)
{
    return state == ButtonOption::create || state == ButtonOption::update;
}

// One change of a card action, decided before anything is written.
struct Step
{
    enum class Kind {
        write,
        remove,
        settle, // the file already is as the action leaves it (a write a crash cut short): nothing to do
    };
    CodeBlockInfoPtr change;
    Kind kind = Kind::settle;
    QString content;                 // what a write puts there
    std::optional<QString> replaces; // what the file held when it was looked at
    WriteScope scope;
    // The change as it was, for when the action stops or the step fails.
    ButtonOption state = ButtonOption::none;
    bool existed = false;
    // The change as recorded ahead of the step.
    ButtonOption intended = ButtonOption::none;
    bool intendedExists = false;
    QString intendedOld;
};

// A change of a card action as the worker that judges it gets it: plain values.
struct Candidate
{
    QString path;
    ButtonOption state = ButtonOption::none;
    QString target;
    QString old;
};

// What the worker found for one candidate.
struct Judged
{
    enum class Outcome { skip, refused, settle, act };
    Outcome outcome = Outcome::skip;
    PathGuard::Verdict verdict = PathGuard::Verdict::allowed; // why it was refused
    bool removes = false;
    std::optional<QString> replaces;
    bool asRecorded = true; // the file holds a side of the change, or nothing where one is made
    bool inside = true;     // in the active workspace's projects
    WriteScope scope;       // the projects, or the one place the path leads to now
};

// Off the UI thread, the changes in order: whether each path may ever be written, what its file
// holds (a later change of a file judged by the file as the earlier ones leave it), and whether it
// lies in the projects. Each write is judged again where it lands.
QList<Judged> judgeCandidates(const QList<Candidate> &candidates, bool undo, const QStringList &projectFolders)
{
    const WriteScope projects = WriteScope::within(projectFolders);
    QHash<QString, std::optional<QString>> planned;
    QList<Judged> all;
    all.reserve(candidates.size());
    for (const Candidate &c : candidates) {
        Judged &judged = all.emplace_back();
        const bool created = c.state == ButtonOption::created;
        if (undo && !created && c.state != ButtonOption::updated)
            continue;
        if (FileOperations::looksLikeInsertInstruction(undo ? (created ? QString() : c.old) : c.target))
            continue;
        if (const PathGuard::Verdict verdict = PathGuard::judgeAnywhere(c.path);
            verdict != PathGuard::Verdict::allowed) {
            judged.outcome = Judged::Outcome::refused;
            judged.verdict = verdict;
            continue;
        }
        const auto known = planned.constFind(c.path);
        const Seen seen = known != planned.cend() ? Seen{known->has_value(), false, *known} : probe(c.path);
        judged.replaces = seen.text;
        judged.outcome = Judged::Outcome::act;
        if (undo) {
            // Nothing to ask about and nothing to write when the file already is as before.
            if (created ? !seen.exists && !seen.link : seen.exists && seen.text == c.old)
                judged.outcome = Judged::Outcome::settle;
            judged.removes = created;
            judged.asRecorded = !seen.exists || seen.text == c.target;
        } else {
            const bool holdsTarget = seen.exists && seen.text == c.target;
            // A pending change whose file already holds its content (an Undo a crash cut short) is
            // marked written: written again, it would record that content as the old one.
            if (holdsTarget && isPending(c.state))
                judged.outcome = Judged::Outcome::settle;
            // Either side of the change, or nothing for a creation: a card recorded ahead of a
            // write that never landed still finds the content it replaces there.
            const bool updates = c.state == ButtonOption::update || c.state == ButtonOption::updated;
            judged.asRecorded = !seen.exists || holdsTarget || (updates && seen.text == c.old);
        }
        if (judged.outcome == Judged::Outcome::act) {
            judged.inside = projects.judgeWrite(c.path).verdict == PathGuard::Verdict::allowed;
            // What the user is asked about is the place the path leads to now.
            judged.scope = judged.inside ? projects : WriteScope::exactly(c.path);
        }
        planned.insert(c.path,
                       judged.removes ? std::optional<QString>() : std::optional<QString>(undo ? c.old : c.target));
    }
    return all;
}

// Asks once before many files that hold neither side of their change are overwritten or deleted.
QFuture<bool> askChanged(ApplyUi &ui, const QStringList &paths, qsizetype removals)
{
    if (paths.size() == 1)
        return askChanged(ui, paths[0], removals > 0 ? Touch::remove : Touch::overwrite);
    const QString english =
        removals == 0 ? QStringLiteral("%n files have changed since these changes were recorded: %v. Overwrite them "
                                       "anyway?")
        : removals == paths.size()
            ? QStringLiteral("%n files have changed since these changes were recorded: %v. Delete them anyway?")
            : QStringLiteral("%n files have changed since these changes were recorded: %v. %d of them will be "
                             "deleted. Overwrite and delete them anyway?");
    return ui.confirmChangedFile(
        translate(QStringLiteral("Files Changed")),
        translateWith(english, {{QStringLiteral("%n"), QString::number(paths.size())},
                                {QStringLiteral("%v"), PathList::shown(paths, QStringLiteral(", "))},
                                {QStringLiteral("%d"), QString::number(removals)}}),
        translate(removals > 0 ? QStringLiteral("Delete") : QStringLiteral("Overwrite")));
}

// A card action (Create, Update, Undo, Save All, Undo All, re-apply) on its changes, in order. The
// changes are judged first, off the UI thread (paths, files changed since they were recorded);
// then one question asks about all the files outside the projects and one about all the changed
// files, and Cancel on either leaves every file as it is. Then every change is recorded in the
// history as the action will leave it, its entry named as unfinished, and only once that save has
// landed are the files written, one after the other. A crash can so leave a card that says done
// for a file still as before (or undone for a file that still holds the change), which the next
// start settles, but never a file changed that its card does not know of. A history that cannot
// be saved ahead stops the action before its writes. After the writes, what went otherwise (a
// failure, a file that was not as recorded) is saved once more.
struct CardAction
{
    ApplyUi *ui = nullptr;
    QPointer<QObject> context;
    bool undo = false; // else writes the changes' new content
    QList<CodeBlockInfoPtr> changes;
    QList<Step> steps;
    qsizetype nextStep = 0;
    QList<LocalTime> entries; // of the changes written, named as unfinished while they are
    bool any = false;         // a change was done
    bool stale = false;       // the history on disk differs from what happened
    QPromise<bool> promise;
};

using Run = std::shared_ptr<CardAction>;

// The changes of the actions under way: a second click on a card while its action runs starts
// nothing.
QSet<const CodeBlockInfo *> &running()
{
    static QSet<const CodeBlockInfo *> s_running;
    return s_running;
}

void runNextStep(const Run &run);

void release(const Run &run)
{
    for (const CodeBlockInfoPtr &change : std::as_const(run->changes))
        running().remove(change.get());
}

void finish(const Run &run, bool done)
{
    release(run);
    run->promise.addResult(done);
    run->promise.finish();
}

void fail(const Run &run)
{
    release(run);
    run->promise.setException(std::make_exception_ptr(std::runtime_error("the action history was not saved")));
    run->promise.finish();
}

// The times of the history entries that hold the steps that write.
QList<LocalTime> entriesWritten(const QList<Step> &steps)
{
    QSet<const CodeBlockInfo *> writes;
    for (const Step &step : steps) {
        if (step.kind != Step::Kind::settle)
            writes.insert(step.change.get());
    }
    QList<LocalTime> times;
    if (writes.isEmpty())
        return times;
    for (const ActionBlock &entry : std::as_const(ActionHistory::actionBlocksHistory())) {
        for (const CodeBlockInfoPtr &change : entry.codeBlockInfos) {
            if (writes.contains(change.get())) {
                times.append(entry.time);
                break;
            }
        }
    }
    return times;
}

// Named as unfinished until the save that says what really happened was asked for.
void endWrites(const Run &run)
{
    for (const LocalTime &time : std::as_const(run->entries))
        ActionHistory::endWrites(time);
    run->entries.clear();
}

// Every step's change as the action will leave it, saved before anything is written.
void recordAhead(const Run &run)
{
    bool changes = false;
    for (Step &step : run->steps) {
        CodeBlockInfo &change = *step.change;
        step.state = change.buttonOption;
        step.existed = change.entityPathExist;
        if (run->undo)
            markUndone(change);
        else if (isPending(change.buttonOption))
            change.markWritten();
        step.intended = change.buttonOption;
        step.intendedExists = change.entityPathExist;
        step.intendedOld = change.oldContent;
        changes = changes || step.intended != step.state || step.intendedExists != step.existed;
    }
    if (run->steps.isEmpty()) {
        finish(run, false);
        return;
    }
    if (!changes) { // writes the target again over a card that already says so
        runNextStep(run);
        return;
    }
    // The entries are named in the save ahead, before the history that claims their writes.
    run->entries = entriesWritten(run->steps);
    for (const LocalTime &time : std::as_const(run->entries))
        ActionHistory::beginWrites(time);
    AnswerApplier::tellIfUnsaved(*run->ui, ActionHistory::saveActionHistory())
        .then(uiThread(), [run] { runNextStep(run); })
        .onFailed(uiThread(), [run] {
            for (const Step &step : std::as_const(run->steps)) {
                step.change->buttonOption = step.state;
                step.change->entityPathExist = step.existed;
            }
            endWrites(run);
            fail(run);
        });
}

// Back on the UI thread with what the worker found: refusals told together, then at most one
// question about files outside the projects and one about changed files.
void judged(const Run &run, QList<Judged> all)
{
    QList<WriteConsent::Refusal> refused;
    QStringList outside, changed;
    qsizetype outsideRemovals = 0, changedRemovals = 0, acting = 0;
    for (qsizetype i = 0; i < all.size() && i < run->changes.size(); ++i) {
        Judged &judged = all[i];
        const CodeBlockInfoPtr &change = run->changes[i];
        if (judged.outcome == Judged::Outcome::skip)
            continue;
        if (judged.outcome == Judged::Outcome::refused) {
            refused.append({change->filePath, judged.verdict});
            continue;
        }
        Step step;
        step.change = change;
        if (judged.outcome == Judged::Outcome::act) {
            ++acting;
            step.kind = judged.removes ? Step::Kind::remove : Step::Kind::write;
            step.content = run->undo ? change->oldContent : change->targetString;
            step.replaces = std::move(judged.replaces);
            step.scope = judged.scope;
            if (!judged.inside) {
                outside.append(change->filePath);
                outsideRemovals += judged.removes ? 1 : 0;
            }
            if (!judged.asRecorded) {
                changed.append(change->filePath);
                changedRemovals += judged.removes ? 1 : 0;
            }
        }
        run->steps.append(step);
    }
    ApplyUi &ui = *run->ui;
    WriteConsent::tellUnwritable(ui, refused);
    const QFuture<bool> outsideAnswer = outside.isEmpty()
                                            ? QtFuture::makeReadyFuture(true)
                                            : WriteConsent::askOutsideProjects(ui, outside, outsideRemovals);
    QFuture<bool>(outsideAnswer)
        .then(uiThread(),
              [&ui, changed, changedRemovals](bool yes) {
                  if (!yes || changed.isEmpty())
                      return QtFuture::makeReadyFuture(yes);
                  return askChanged(ui, changed, changedRemovals);
              })
        .unwrap()
        .then(uiThread(), [run, acting](bool yes) {
            if (!yes) {
                // Every file stays as it is; a card that said otherwise than its file still learns
                // what the file holds. The texts read for the writes are let go on the pool.
                QList<Step> dropped;
                for (Step &step : run->steps) {
                    if (step.kind != Step::Kind::settle)
                        dropped.append(std::move(step));
                }
                run->steps.removeIf([](const Step &step) { return step.kind != Step::Kind::settle; });
                QtConcurrent::run([dropped = std::move(dropped)]() mutable { dropped.clear(); });
                if (acting > 1)
                    run->ui->showErrorSnackBar(translate(QStringLiteral("Cancelled: no file was changed.")), 4000);
            }
            // In a turn of its own: the record ahead copies the history.
            QMetaObject::invokeMethod(
                uiThread(), [run] { recordAhead(run); }, Qt::QueuedConnection);
        });
}

// Back to the state before the step: it did not happen.
void stepFailed(const Run &run, const Step &step)
{
    step.change->buttonOption = step.state;
    step.change->entityPathExist = step.existed;
    run->stale = true;
}

void noteDone(const Run &run, const Step &step)
{
    const CodeBlockInfo &change = *step.change;
    run->any = true;
    run->stale = run->stale || change.buttonOption != step.intended || change.entityPathExist != step.intendedExists ||
                 change.oldContent != step.intendedOld;
}

void stepDone(const Run &run, const Step &step)
{
    noteDone(run, step);
    runNextStep(run);
}

void runNextStep(const Run &run)
{
    if (run->nextStep >= run->steps.size()) {
        if (!run->stale) {
            endWrites(run);
            finish(run, run->any);
            return;
        }
        // What went otherwise than recorded ahead.
        QFuture<void> saved = AnswerApplier::tellIfUnsaved(*run->ui, ActionHistory::saveActionHistory());
        endWrites(run); // after that save
        saved.then(uiThread(), [run] { finish(run, run->any); }).onFailed(uiThread(), [run] { fail(run); });
        return;
    }
    // Steps with nothing to write are done in one go.
    while (run->nextStep < run->steps.size() && run->steps[run->nextStep].kind == Step::Kind::settle)
        noteDone(run, run->steps[run->nextStep++]);
    if (run->nextStep >= run->steps.size()) {
        runNextStep(run);
        return;
    }
    // Taken out of the list: each step's texts go with it, not all at once at the end.
    Step step = std::move(run->steps[run->nextStep++]);
    ApplyUi &ui = *run->ui;
    CodeBlockInfoPtr change = step.change;
    switch (step.kind) {
    case Step::Kind::settle:
        return;
    case Step::Kind::remove: {
        QFuture<FileOperationResult> deleting = FileOperations::deleteFile(change->filePath, step.scope);
        deleting.then(uiThread(), [run, step = std::move(step), &ui](const FileOperationResult &deleted) {
            if (!deleted.success) {
                qCWarning(lcApply).noquote() << deleted.toString();
                showDeleteFailure(ui, step.change->filePath, deleted);
                stepFailed(run, step);
                runNextStep(run);
                return;
            }
            stepDone(run, step);
        });
        return;
    }
    case Step::Kind::write: {
        QFuture<UpsertResult> writing =
            FileOperations::upsertFile(ui, run->context, change->filePath, step.content, step.scope, step.replaces);
        step.replaces.reset();
        writing.then(uiThread(), [run, step = std::move(step), &ui](const UpsertResult &written) {
            CodeBlockInfo &change = *step.change;
            if (!written.success) {
                if (run->undo)
                    showFailure(ui, QStringLiteral("Failed to restore file: %v"), written.error);
                else
                    showWriteFailure(ui, step.state == ButtonOption::create, written.error);
                stepFailed(run, step);
                runNextStep(run);
                return;
            }
            if (!run->undo) {
                // What really was on disk: the file may have appeared, changed or gone since the
                // change was built.
                change.buttonOption = step.state;
                change.entityPathExist = step.existed;
                change.recordWrite(written);
            }
            stepDone(run, step);
        });
        return;
    }
    }
}

QFuture<bool> runCardAction(ApplyUi &ui, QObject *context, const QList<CodeBlockInfoPtr> &changes, bool undo)
{
    if (changes.isEmpty())
        return QtFuture::makeReadyFuture(false);
    for (const CodeBlockInfoPtr &change : changes) {
        if (running().contains(change.get()))
            return QtFuture::makeReadyFuture(false);
    }
    auto run = std::make_shared<CardAction>();
    run->ui = &ui;
    run->context = context;
    run->undo = undo;
    run->changes = changes;
    for (const CodeBlockInfoPtr &change : changes)
        running().insert(change.get());
    run->promise.start();
    QFuture<bool> future = run->promise.future();
    QList<Candidate> candidates;
    candidates.reserve(changes.size());
    for (const CodeBlockInfoPtr &change : changes)
        candidates.append({change->filePath, change->buttonOption, change->targetString, change->oldContent});
    const WorkspacePtr workspace = WorkspaceStore::activeWorkspace();
    const QStringList projects = workspace ? workspace->importedProjectFolderPaths : QStringList();
    QtConcurrent::run([candidates, undo, projects]() {
        return judgeCandidates(candidates, undo, projects);
    }).then(uiThread(), [run](QFuture<QList<Judged>> all) { judged(run, all.takeResult()); });
    return future;
}

// The card is made again in a turn of its own, after the action's last write.
QFuture<void> thenRefresh(const QFuture<bool> &done, const HistoryActions::Refresh &refresh)
{
    return QFuture<bool>(done)
        .then(uiThread(),
              [refresh](bool any) {
                  if (!any || !refresh)
                      return QtFuture::makeReadyFuture();
                  auto refreshed = std::make_shared<QPromise<void>>();
                  refreshed->start();
                  QMetaObject::invokeMethod(
                      uiThread(),
                      [refreshed, refresh] {
                          refresh();
                          refreshed->finish();
                      },
                      Qt::QueuedConnection);
                  return refreshed->future();
              })
        .unwrap();
}

QList<CodeBlockInfoPtr> inStates(const QList<CodeBlockInfoPtr> &changes, ButtonOption a, ButtonOption b)
{
    QList<CodeBlockInfoPtr> chosen;
    for (const CodeBlockInfoPtr &change : changes) {
        if (change->buttonOption == a || change->buttonOption == b)
            chosen.append(change);
    }
    return chosen;
}

} // namespace

QFuture<bool> HistoryActions::restoreFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change)
{
    return runCardAction(ui, context, {change}, true);
}

QFuture<bool> HistoryActions::reapplyFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change)
{
    if (!isPending(change->buttonOption))
        return QtFuture::makeReadyFuture(false);
    return runCardAction(ui, context, {change}, false);
}

QFuture<void> HistoryActions::createFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                                                Refresh refresh)
{
    return thenRefresh(runCardAction(ui, context, {change}, false), refresh);
}

QFuture<void> HistoryActions::writeFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                                               Refresh refresh)
{
    return thenRefresh(runCardAction(ui, context, {change}, false), refresh);
}

QFuture<void> HistoryActions::undoFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                                              Refresh refresh)
{
    return thenRefresh(restoreFromHistory(ui, context, change), refresh);
}

QFuture<void> HistoryActions::saveAllFromHistory(ApplyUi &ui, QObject *context, const QList<CodeBlockInfoPtr> &changes,
                                                 Refresh refresh)
{
    const QList<CodeBlockInfoPtr> pending = inStates(changes, ButtonOption::create, ButtonOption::update);
    return thenRefresh(runCardAction(ui, context, pending, false), refresh);
}

QFuture<void> HistoryActions::undoAllFromHistory(ApplyUi &ui, QObject *context, const QList<CodeBlockInfoPtr> &changes,
                                                 Refresh refresh)
{
    // Last change first: an answer with several blocks for one file recorded its creation and then
    // updates of it, and only undoing them all in reverse leaves the file as it was before.
    QList<CodeBlockInfoPtr> written = inStates(changes, ButtonOption::created, ButtonOption::updated);
    std::reverse(written.begin(), written.end());
    return thenRefresh(runCardAction(ui, context, written, true), refresh);
}

bool HistoryActions::isRunning(const CodeBlockInfoPtr &change)
{
    return running().contains(change.get());
}

QFuture<void> HistoryActions::settleUnfinishedAtStart(ApplyUi &ui)
{
    const QStringList times = ActionHistory::unfinishedAtStart();
    if (times.isEmpty())
        return QtFuture::makeReadyFuture();
    // In the order they were written: of the changes of one file, those up to the one whose content
    // the file holds were written, the later ones were not (or were undone). Undo All undoes them
    // in reverse, so the same holds after an undo a kill cut short.
    QHash<QString, QList<CodeBlockInfoPtr>> claimed;
    QStringList paths;
    for (const ActionBlock &entry : std::as_const(ActionHistory::actionBlocksHistory())) {
        if (!times.contains(entry.time.toIsoString()))
            continue;
        for (const CodeBlockInfoPtr &change : entry.codeBlockInfos) {
            if (change->buttonOption == ButtonOption::none || change->filePath.isEmpty())
                continue;
            if (!claimed.contains(change->filePath))
                paths.append(change->filePath);
            claimed[change->filePath].append(change);
        }
    }
    return QtConcurrent::run([paths]() {
               QList<Seen> seen;
               for (const QString &path : paths)
                   seen.append(probe(path));
               return seen;
           })
        .then(uiThread(),
              [&ui, paths, claimed](const QList<Seen> &seen) {
                  QStringList notDone;
                  for (qsizetype i = 0; i < paths.size(); ++i) {
                      const QList<CodeBlockInfoPtr> &changes = claimed[paths[i]];
                      qsizetype written = changes.size();
                      while (written > 0 && !(seen[i].exists && seen[i].text == changes[written - 1]->targetString))
                          --written;
                      bool settled = false;
                      for (qsizetype k = 0; k < changes.size(); ++k) {
                          CodeBlockInfo &change = *changes[k];
                          if (k < written && isPending(change.buttonOption)) {
                              qCWarning(lcApply).noquote()
                                  << QStringLiteral("Recorded as undone but still in the file: ") + change.filePath;
                              change.markWritten();
                              change.entityPathExist = true;
                              settled = true;
                          } else if (k >= written && !isPending(change.buttonOption)) {
                              qCWarning(lcApply).noquote()
                                  << QStringLiteral("Recorded as written but not in the file: ") + change.filePath;
                              change.buttonOption = change.buttonOption == ButtonOption::created ? ButtonOption::create
                                                                                                 : ButtonOption::update;
                              change.entityPathExist = change.buttonOption == ButtonOption::update;
                              settled = true;
                          }
                      }
                      if (settled)
                          notDone.append(paths[i]);
                  }
                  // Told once, on the home page: the cards of these files now say otherwise than
                  // the history did.
                  if (!notDone.isEmpty()) {
                      ui.showError(
                          translate(QStringLiteral("Unfinished Changes")),
                          translateWith(QStringLiteral("Tavrelune was stopped before these changes were "
                                                       "done. Their history cards now say what each file "
                                                       "holds: %v"),
                                        {{QStringLiteral("%v"), PathList::shown(notDone, QStringLiteral(", "))}}));
                  }
                  const QFuture<void> saved =
                      notDone.isEmpty() ? QtFuture::makeReadyFuture() : ActionHistory::saveActionHistory();
                  // Named until the history that says what happened is on disk.
                  return QFuture<void>(saved)
                      .then(uiThread(), [] { return ActionHistory::forgetUnfinishedAtStart(); })
                      .unwrap()
                      .onFailed(uiThread(), [] {});
              })
        .unwrap();
}
