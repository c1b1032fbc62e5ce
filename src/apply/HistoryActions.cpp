#include "apply/HistoryActions.h"

#include "apply/ActionHistory.h"
#include "apply/AnswerApplier.h"
#include "apply/ApplyUi.h"
#include "apply/FileOperations.h"
#include "apply/WriteConsent.h"
#include "common/FileText.h"
#include "common/LogCategories.h"
#include "shell/Translate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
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

// A card action (Create, Update, Undo, Save All, Undo All, re-apply) on its changes, in order. Each
// change is judged first (its path, a file changed since it was recorded: the questions come
// here); then every change is recorded in the history as the action will leave it, and only once
// that save has landed are the files written, one after the other. A crash can so leave a card
// that says done for a file still as before, which the next action on it settles without a
// question or a write, but never a file changed that its card does not know of. A history that
// cannot be saved ahead stops the action before its writes. After the writes, what went otherwise
// (a failure, a file that was not as recorded) is saved once more.
struct CardAction
{
    ApplyUi *ui = nullptr;
    QPointer<QObject> context;
    bool undo = false; // else writes the changes' new content
    QList<CodeBlockInfoPtr> changes;
    qsizetype next = 0;
    // What the steps planned so far leave at a path (none: nothing), so a later change of the same
    // file is judged by the file as the earlier ones leave it.
    QHash<QString, std::optional<QString>> planned;
    QList<Step> steps;
    qsizetype nextStep = 0;
    bool any = false;   // a change was done
    bool stale = false; // the history on disk differs from what happened
    QPromise<bool> promise;
};

using Run = std::shared_ptr<CardAction>;

void planNext(const Run &run);
void runNextStep(const Run &run);

QFuture<Seen> seenBy(const Run &run, const QString &path)
{
    if (const auto it = run->planned.constFind(path); it != run->planned.cend())
        return QtFuture::makeReadyFuture(Seen{it->has_value(), false, *it});
    return QtConcurrent::run([path]() { return probe(path); });
}

// The permission for a step, then the question about a changed file when the file holds neither
// side of the change; the step when it may go ahead.
QFuture<std::optional<Step>> consented(const Run &run, Step step, Touch touch, bool unchanged)
{
    ApplyUi &ui = *run->ui;
    const QString path = step.change->filePath;
    const auto intent = touch == Touch::remove ? WriteConsent::Intent::remove : WriteConsent::Intent::write;
    return WriteConsent::judge(ui, path, intent)
        .then(uiThread(),
              [&ui, step, touch, unchanged, path](const std::optional<WriteScope> &scope) mutable {
                  if (!scope)
                      return QtFuture::makeReadyFuture(std::optional<Step>());
                  step.scope = *scope;
                  if (unchanged)
                      return QtFuture::makeReadyFuture(std::optional<Step>(step));
                  return askChanged(ui, path, touch).then([step](bool go) {
                      return go ? std::optional<Step>(step) : std::optional<Step>();
                  });
              })
        .unwrap();
}

QFuture<std::optional<Step>> planWrite(const Run &run, const CodeBlockInfoPtr &change)
{
    if (FileOperations::looksLikeInsertInstruction(change->targetString))
        return QtFuture::makeReadyFuture(std::optional<Step>());
    return seenBy(run, change->filePath)
        .then(uiThread(),
              [run, change](const Seen &seen) {
                  Step step;
                  step.change = change;
                  const bool holdsTarget = seen.exists && seen.text == change->targetString;
                  // A pending change whose file already holds its content (a Undo a crash cut short)
                  // is marked written: written again, it would record that content as the old one.
                  if (holdsTarget && isPending(change->buttonOption)) {
                      step.kind = Step::Kind::settle;
                      return QtFuture::makeReadyFuture(std::optional<Step>(step));
                  }
                  step.kind = Step::Kind::write;
                  step.content = change->targetString;
                  step.replaces = seen.text;
                  // Either side of the change, or nothing for a creation: a card recorded ahead of a
                  // write that never landed still finds the content it replaces there.
                  const bool updates =
                      change->buttonOption == ButtonOption::update || change->buttonOption == ButtonOption::updated;
                  const bool asRecorded = !seen.exists || holdsTarget || (updates && seen.text == change->oldContent);
                  return consented(run, step, Touch::overwrite, asRecorded);
              })
        .unwrap();
}

QFuture<std::optional<Step>> planUndo(const Run &run, const CodeBlockInfoPtr &change)
{
    const bool created = change->buttonOption == ButtonOption::created;
    if (!created && change->buttonOption != ButtonOption::updated)
        return QtFuture::makeReadyFuture(std::optional<Step>());
    if (!created && FileOperations::looksLikeInsertInstruction(change->oldContent))
        return QtFuture::makeReadyFuture(std::optional<Step>());
    if (!WriteConsent::mayEverWrite(*run->ui, change->filePath))
        return QtFuture::makeReadyFuture(std::optional<Step>());
    return seenBy(run, change->filePath)
        .then(uiThread(),
              [run, change, created](const Seen &seen) {
                  Step step;
                  step.change = change;
                  // Nothing to ask about and nothing to write when the file already is as before.
                  if (created ? !seen.exists && !seen.link : seen.exists && seen.text == change->oldContent) {
                      step.kind = Step::Kind::settle;
                      return QtFuture::makeReadyFuture(std::optional<Step>(step));
                  }
                  step.kind = created ? Step::Kind::remove : Step::Kind::write;
                  step.content = change->oldContent;
                  step.replaces = seen.text;
                  const bool asRecorded = !seen.exists || seen.text == change->targetString;
                  return consented(run, step, created ? Touch::remove : Touch::overwrite, asRecorded);
              })
        .unwrap();
}

void finish(const Run &run, bool done)
{
    run->promise.addResult(done);
    run->promise.finish();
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
    AnswerApplier::tellIfUnsaved(*run->ui, ActionHistory::saveActionHistory())
        .then(uiThread(), [run] { runNextStep(run); })
        .onFailed(uiThread(), [run] {
            for (const Step &step : std::as_const(run->steps)) {
                step.change->buttonOption = step.state;
                step.change->entityPathExist = step.existed;
            }
            run->promise.setException(std::make_exception_ptr(std::runtime_error("the action history was not saved")));
            run->promise.finish();
        });
}

void planNext(const Run &run)
{
    if (run->next >= run->changes.size()) {
        recordAhead(run);
        return;
    }
    const CodeBlockInfoPtr change = run->changes[run->next++];
    (run->undo ? planUndo(run, change) : planWrite(run, change))
        .then(uiThread(), [run, change](const std::optional<Step> &step) {
            if (step) {
                // What the file holds once this step is done.
                const bool removes = run->undo && change->buttonOption == ButtonOption::created;
                run->planned.insert(change->filePath, removes
                                                          ? std::optional<QString>()
                                                          : std::optional<QString>(run->undo ? change->oldContent
                                                                                             : change->targetString));
                run->steps.append(*step);
            }
            planNext(run);
        });
}

// Back to the state before the step: it did not happen.
void stepFailed(const Run &run, const Step &step)
{
    step.change->buttonOption = step.state;
    step.change->entityPathExist = step.existed;
    run->stale = true;
}

void stepDone(const Run &run, const Step &step)
{
    const CodeBlockInfo &change = *step.change;
    run->any = true;
    run->stale = run->stale || change.buttonOption != step.intended || change.entityPathExist != step.intendedExists ||
                 change.oldContent != step.intendedOld;
    runNextStep(run);
}

void runNextStep(const Run &run)
{
    if (run->nextStep >= run->steps.size()) {
        if (!run->stale) {
            finish(run, run->any);
            return;
        }
        // What went otherwise than recorded ahead.
        AnswerApplier::tellIfUnsaved(*run->ui, ActionHistory::saveActionHistory())
            .then(uiThread(), [run] { finish(run, run->any); })
            .onFailed(uiThread(), [run] {
                run->promise.setException(
                    std::make_exception_ptr(std::runtime_error("the action history was not saved")));
                run->promise.finish();
            });
        return;
    }
    const Step step = run->steps[run->nextStep++];
    ApplyUi &ui = *run->ui;
    CodeBlockInfoPtr change = step.change;
    switch (step.kind) {
    case Step::Kind::settle:
        stepDone(run, step);
        return;
    case Step::Kind::remove:
        FileOperations::deleteFile(change->filePath, step.scope)
            .then(uiThread(), [run, step, &ui](const FileOperationResult &deleted) {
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
    case Step::Kind::write:
        FileOperations::upsertFile(ui, run->context, change->filePath, step.content, step.scope, step.replaces)
            .then(uiThread(), [run, step, &ui](const UpsertResult &written) {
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

QFuture<bool> runCardAction(ApplyUi &ui, QObject *context, const QList<CodeBlockInfoPtr> &changes, bool undo)
{
    auto run = std::make_shared<CardAction>();
    run->ui = &ui;
    run->context = context;
    run->undo = undo;
    run->changes = changes;
    run->promise.start();
    QFuture<bool> future = run->promise.future();
    planNext(run);
    return future;
}

QFuture<void> thenRefresh(const QFuture<bool> &done, const HistoryActions::Refresh &refresh)
{
    return QFuture<bool>(done).then(uiThread(), [refresh](bool any) {
        if (any && refresh)
            refresh();
    });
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

// Save All and Undo All: paths that may never be written are told about together first and left out.
QList<CodeBlockInfoPtr> withoutUnwritable(ApplyUi &ui, const QList<CodeBlockInfoPtr> &changes)
{
    QStringList paths;
    for (const CodeBlockInfoPtr &change : changes)
        paths.append(change->filePath);
    const QStringList refused = WriteConsent::refuseUnwritable(ui, paths);
    QList<CodeBlockInfoPtr> writable;
    for (const CodeBlockInfoPtr &change : changes) {
        if (!refused.contains(change->filePath))
            writable.append(change);
    }
    return writable;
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
    const QList<CodeBlockInfoPtr> pending =
        withoutUnwritable(ui, inStates(changes, ButtonOption::create, ButtonOption::update));
    return thenRefresh(runCardAction(ui, context, pending, false), refresh);
}

QFuture<void> HistoryActions::undoAllFromHistory(ApplyUi &ui, QObject *context, const QList<CodeBlockInfoPtr> &changes,
                                                 Refresh refresh)
{
    // Last change first: an answer with several blocks for one file recorded its creation and then
    // updates of it, and only undoing them all in reverse leaves the file as it was before.
    QList<CodeBlockInfoPtr> written = inStates(changes, ButtonOption::created, ButtonOption::updated);
    std::reverse(written.begin(), written.end());
    return thenRefresh(runCardAction(ui, context, withoutUnwritable(ui, written), true), refresh);
}

QFuture<void> HistoryActions::settleUnfinishedAtStart()
{
    const QStringList times = ActionHistory::unfinishedAtStart();
    if (times.isEmpty())
        return QtFuture::makeReadyFuture();
    // In the order they were written: of the changes of one file, those up to the one whose content
    // the file holds were written, the later ones were not.
    QHash<QString, QList<CodeBlockInfoPtr>> claimed;
    QStringList paths;
    for (const ActionBlock &entry : std::as_const(ActionHistory::actionBlocksHistory())) {
        if (!times.contains(entry.time.toIsoString()))
            continue;
        for (const CodeBlockInfoPtr &change : entry.codeBlockInfos) {
            if (change->buttonOption != ButtonOption::updated && change->buttonOption != ButtonOption::created)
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
              [paths, claimed](const QList<Seen> &seen) {
                  bool changed = false;
                  for (qsizetype i = 0; i < paths.size(); ++i) {
                      const QList<CodeBlockInfoPtr> &changes = claimed[paths[i]];
                      qsizetype written = changes.size();
                      while (written > 0 && !(seen[i].exists && seen[i].text == changes[written - 1]->targetString))
                          --written;
                      for (qsizetype k = written; k < changes.size(); ++k) {
                          CodeBlockInfo &change = *changes[k];
                          qCWarning(lcApply).noquote()
                              << QStringLiteral("Recorded as written but not in the file: ") + change.filePath;
                          change.buttonOption = change.buttonOption == ButtonOption::created ? ButtonOption::create
                                                                                             : ButtonOption::update;
                          change.entityPathExist = change.buttonOption == ButtonOption::update;
                          changed = true;
                      }
                  }
                  const QFuture<void> saved =
                      changed ? ActionHistory::saveActionHistory() : QtFuture::makeReadyFuture();
                  // Named until the history that says what happened is on disk.
                  return QFuture<void>(saved)
                      .then(uiThread(), [] { return ActionHistory::forgetUnfinishedAtStart(); })
                      .unwrap()
                      .onFailed(uiThread(), [] {});
              })
        .unwrap();
}
