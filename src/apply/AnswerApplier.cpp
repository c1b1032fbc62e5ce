#include "apply/AnswerApplier.h"

#include "account/SignInStatus.h"
#include "apply/ActionHistory.h"
#include "apply/ApplyUi.h"
#include "apply/FileOperations.h"
#include "apply/HistoryActions.h"
#include "apply/InsertPermission.h"
#include "apply/PathList.h"
#include "apply/WriteConsent.h"
#include "common/FileText.h"
#include "shell/Translate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent>

namespace {

QObject *uiThread()
{
    return QCoreApplication::instance();
}

// Chat pages drop the final line break of a code block: a file that ended with one keeps it, and
// a new file gets one.
QString withLastNewline(const QString &target, const std::optional<QString> &old)
{
    if (target.isEmpty() || target.endsWith(QLatin1Char('\n')))
        return target;
    const QString crlf = QStringLiteral("\r\n");
    if (!old)
        return target + (target.contains(crlf) ? crlf : QStringLiteral("\n"));
    if (old->endsWith(crlf))
        return target + crlf;
    if (old->endsWith(QLatin1Char('\n')))
        return target + QLatin1Char('\n');
    return target;
}

// None, with why in `why` (English), for a block the program will not write: a folder, a pipe, a
// device, a file that is not UTF-8 text or cannot be read.
std::optional<CodeBlockInfo> buildNow(const AnswerCodeBlock &block, const LocalTime &time, QString *why = nullptr)
{
    const auto refuse = [why](const QString &reason) {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    CodeBlockInfo change;
    change.filePath = block.filePath;
    change.url = block.url;
    change.timeGenerated = time;
    if (!FileOperations::entityExists(block.filePath)) {
        change.targetString = withLastNewline(block.targetString, std::nullopt);
        change.entityPathExist = false;
        change.buttonOption = ButtonOption::create;
        change.diffInfo = computeDiffInfo(QString(), change.targetString);
        return change;
    }
    if (!FileOperations::isRegularFile(block.filePath))
        return refuse(QStringLiteral("the path is not a regular file"));
    const FileText::ReadResult read = FileText::readFile(block.filePath);
    if (!read.text) {
        switch (read.failure) {
        case FileText::Failure::notRegular:
            return refuse(QStringLiteral("the path is not a regular file"));
        case FileText::Failure::invalidText:
            return refuse(QStringLiteral("the file is not UTF-8 text"));
        default:
            return refuse(read.error);
        }
    }
    change.targetString = withLastNewline(block.targetString, read.text);
    change.entityPathExist = true;
    change.buttonOption = ButtonOption::update;
    change.oldContent = *read.text;
    change.diffInfo = computeDiffInfo(change.oldContent, change.targetString);
    // The diff's pieces are read only when the Difference Checker opens: they wait as UTF-8, half
    // the memory of a large file's text.
    for (StoredDiff &diff : change.diffInfo.diffs)
        diff.text.compact();
    return change;
}

ActionBlock singleWrite(const LocalTime &time, const CodeBlockInfoPtr &change)
{
    return ActionBlock{QString(), QString(), time, {change}};
}

// One automatic application in progress: its changes are written strictly one after the other,
// in batches. Each batch is recorded in the history as written before any of it is written, so a
// crash can leave a recorded write that did not happen (harmless to undo) but never a written file
// that the history does not know of. A small answer costs one history save, as before; batches
// grow, so a large one costs few.
struct Application
{
    // A change of the current batch: the pending state it had before it was recorded as written.
    struct Ahead
    {
        CodeBlockInfoPtr change;
        ButtonOption state;
        bool existed;
    };

    ApplyUi *ui = nullptr;
    QList<CodeBlockInfoPtr> changes;
    AnswerTab tab;
    std::optional<ActionBlock> entry; // recorded as the writes go; none: the caller records
    bool recorded = false;            // the entry is in the history
    bool stale = false;               // the history on disk differs from what happened
    qsizetype next = 0;
    qsizetype batchSize = 8;
    QList<Ahead> batch;
    std::optional<WriteScope> batchScope; // what the tab allowed when the batch was judged; its writes carry it
    qsizetype nextInBatch = 0;
    bool filling = false;             // the next batch is being judged, a slice at a time
    QStringList withoutPermission;    // the tab's auto-insert is off
    QList<PathList::Refused> refused; // outside the tab's allowed paths, an unsafe path, not writable
    QStringList failed;
    QString failure; // the system's reason of the first failed write
    QPromise<QList<CodeBlockInfoPtr>> promise;
};

// Judging a path asks the disk: a large batch is judged in slices this long, so the window keeps
// answering.
constexpr qint64 kJudgeSliceMs = 8;

// One message per kind of trouble, however many blocks it hit.
void reportTrouble(const Application &run)
{
    const QString separator = QStringLiteral(", ");
    if (!run.withoutPermission.isEmpty())
        run.ui->showErrorSnackBar(
            translateWith(QStringLiteral("%s: not written, no insert permission for this tab"),
                          {{QStringLiteral("%s"), PathList::shown(run.withoutPermission, separator)}}),
            4000);
    InsertPermission::showRefusal(*run.ui, run.refused);
    if (!run.failed.isEmpty())
        run.ui->showErrorSnackBar(translateWith(QStringLiteral("Failed to save %s: %e"),
                                                {{QStringLiteral("%s"), PathList::shown(run.failed, separator)},
                                                 {QStringLiteral("%e"), translateMessage(run.failure)}}),
                                  4000);
}

void applyNext(const std::shared_ptr<Application> &run);

void finishApplication(const std::shared_ptr<Application> &run)
{
    reportTrouble(*run);
    run->promise.addResult(run->changes);
    run->promise.finish();
}

// The history as it will be once the batch is written; the writes wait for it. When it cannot be
// saved, nothing more of the answer is written: a write the history on disk does not know of could
// not be undone after a restart. The batch stays pending in memory, and the failure is told once.
void recordAhead(const std::shared_ptr<Application> &run)
{
    if (!run->entry) {
        applyNext(run);
        return;
    }
    QFuture<void> save;
    if (!run->recorded) {
        run->recorded = true;
        ActionBlock entry = *run->entry;
        entry.codeBlockInfos = run->changes; // shared: later states reach the history in place
        ActionHistory::beginWrites(entry.time);
        save = ActionHistory::appendActionBlock(entry);
    } else {
        save = ActionHistory::saveActionHistory();
    }
    AnswerApplier::tellIfUnsaved(*run->ui, save)
        .then(uiThread(),
              [run] {
                  run->stale = false;
                  applyNext(run);
              })
        .onFailed(uiThread(), [run] {
            for (const Application::Ahead &ahead : std::as_const(run->batch)) {
                ahead.change->buttonOption = ahead.state;
                ahead.change->entityPathExist = ahead.existed;
            }
            run->batch.clear();
            run->nextInBatch = 0;
            run->stale = true;
            finishApplication(run);
        });
}

enum class Batch { ready, none, judging };

// The next changes the tab's permission allows, recorded as written. Batches keep doubling, so
// the saves ahead of them grow with the logarithm of the answer's size.
Batch fillBatch(const std::shared_ptr<Application> &run)
{
    if (!run->filling) {
        run->filling = true;
        run->batch.clear();
        run->nextInBatch = 0;
        run->batchScope = InsertPermission::writeScope(run->tab.tabId);
    }
    QElapsedTimer slice;
    slice.start();
    while (run->next < run->changes.size() && run->batch.size() < run->batchSize) {
        if (slice.elapsed() >= kJudgeSliceMs)
            return Batch::judging;
        const CodeBlockInfoPtr change = run->changes[run->next++];
        QString reason;
        const InsertPermission::Decision decision = InsertPermission::judgeWrite(run->batchScope, *change, &reason);
        if (decision == InsertPermission::Decision::off) {
            run->withoutPermission.append(change->filePath); // stays pending
            continue;
        }
        if (decision == InsertPermission::Decision::refused) {
            run->refused.append({change->filePath, reason}); // stays pending
            continue;
        }
        run->batch.append({change, change->buttonOption, change->entityPathExist});
        change->markWritten();
    }
    run->filling = false;
    run->batchSize *= 2;
    return run->batch.isEmpty() ? Batch::none : Batch::ready;
}

void applyNext(const std::shared_ptr<Application> &run)
{
    if (run->filling || run->nextInBatch >= run->batch.size()) {
        switch (fillBatch(run)) {
        case Batch::judging:
            QTimer::singleShot(0, uiThread(), [run] { applyNext(run); });
            return;
        case Batch::ready:
            recordAhead(run);
            return;
        case Batch::none:
            break;
        }
        finishApplication(run);
        return;
    }
    const Application::Ahead ahead = run->batch[run->nextInBatch++];
    const CodeBlockInfoPtr change = ahead.change;
    // The replaced text is compared with the recorded one on a worker: a large file's would hold
    // the window. The write takes it too, so a file that still holds it is not decoded again.
    CodeBlockInfo expected;
    expected.oldContent = change->oldContent;
    FileOperations::upsertFile(*run->ui, run->tab.context, change->filePath, change->targetString,
                               run->batchScope.value_or(WriteScope()), change->oldContent)
        .then(QtFuture::Launch::Async,
              [expected](const UpsertResult &written) {
                  return std::pair(written, written.success && expected.replacedAsRecorded(written));
              })
        .then(uiThread(), [run, ahead](const std::pair<UpsertResult, bool> &landed) {
            const auto &[written, asRecorded] = landed;
            // Back to what it was, then what really happened; a failed one stays a pending card.
            CodeBlockInfo &change = *ahead.change;
            const ButtonOption recordedState = change.buttonOption;
            const bool recordedExisted = change.entityPathExist;
            change.buttonOption = ahead.state;
            change.entityPathExist = ahead.existed;
            if (written.success) {
                change.recordWrite(written, asRecorded);
            } else {
                if (run->failed.isEmpty())
                    run->failure = written.reason;
                run->failed.append(change.filePath);
            }
            run->stale = run->stale || change.buttonOption != recordedState ||
                         change.entityPathExist != recordedExisted || (written.success && !asRecorded);
            applyNext(run);
        });
}

std::shared_ptr<Application> startApplication(ApplyUi &ui, const QList<CodeBlockInfoPtr> &changes, const AnswerTab &tab,
                                              std::optional<ActionBlock> entry,
                                              const QList<PathList::Refused> &refused = {})
{
    auto run = std::make_shared<Application>();
    run->ui = &ui;
    run->changes = changes;
    run->tab = tab;
    run->entry = std::move(entry);
    run->refused = refused;
    run->promise.start();
    applyNext(run);
    return run;
}

// A pending change, or why the block is none (silent while signed out: nothing is said then).
using BuiltOrWhy = std::pair<std::optional<CodeBlockInfo>, QString>;
QFuture<BuiltOrWhy> buildOrWhy(const AnswerCodeBlock &block, const LocalTime &time)
{
    if (!isSignedIn())
        return QtFuture::makeReadyFuture(BuiltOrWhy());
    return QtConcurrent::run([block, time]() {
        QString why;
        std::optional<CodeBlockInfo> change = buildNow(block, time, &why);
        return BuiltOrWhy(std::move(change), why);
    });
}

// The page's Save and diff buttons on a block that is no change say why.
std::optional<CodeBlockInfo> builtOrTold(ApplyUi &ui, const QString &path, const BuiltOrWhy &built)
{
    if (!built.first && !built.second.isEmpty())
        WriteConsent::showRefusal(ui, path, built.second);
    return built.first;
}

void showSaveFailure(ApplyUi &ui, const QString &path, const UpsertResult &written)
{
    ui.showErrorSnackBar(
        written.reason.isEmpty()
            ? translateWith(QStringLiteral("Failed to save %s."), {{QStringLiteral("%s"), leftToRight(path)}})
            : translateWith(QStringLiteral("Failed to save %s: %e"),
                            {{QStringLiteral("%s"), leftToRight(path)},
                             {QStringLiteral("%e"), translateMessage(written.reason)}}),
        4000);
}

// A write of its own (the page's Save, the Difference Checker), recorded ahead like every other:
// its entry, saying what the write will do, is appended before the file is written, and a history
// that cannot be saved stops the write. Once the write has landed, `settle` makes the entry say
// what really happened (saved again only when that differs); a write that failed takes its entry
// out again, as nothing was written.
QFuture<void> writeRecordedAhead(ApplyUi &ui, QObject *context, const LocalTime &time, const CodeBlockInfoPtr &entry,
                                 const WriteScope &scope, const std::optional<QString> &expectedOld,
                                 std::function<void(CodeBlockInfo &, const UpsertResult &)> settle)
{
    QPointer<QObject> guard(context);
    ActionHistory::beginWrites(time);
    return AnswerApplier::tellIfUnsaved(ui, ActionHistory::appendActionBlock(singleWrite(time, entry)))
        .onFailed(uiThread(),
                  [entry, time] {
                      ActionHistory::withdrawEntryOf(entry);
                      ActionHistory::endWrites(time);
                      throw;
                  })
        .then(uiThread(),
              [&ui, guard, entry, scope, expectedOld, settle, time] {
                  return FileOperations::upsertFile(ui, guard, entry->filePath, entry->targetString, scope, expectedOld)
                      .then(uiThread(), [&ui, entry, settle, time](const UpsertResult &written) {
                          // Named as unfinished until the save that says what happened was asked for.
                          const auto finished = qScopeGuard([time] { ActionHistory::endWrites(time); });
                          if (!written.success) {
                              showSaveFailure(ui, entry->filePath, written);
                              ActionHistory::withdrawEntryOf(entry);
                              return AnswerApplier::tellIfUnsaved(ui, ActionHistory::saveActionHistory());
                          }
                          const CodeBlockInfo ahead = *entry;
                          settle(*entry, written);
                          const bool differs = entry->buttonOption != ahead.buttonOption ||
                                               entry->entityPathExist != ahead.entityPathExist ||
                                               entry->oldContent != ahead.oldContent;
                          const QFuture<void> saved =
                              differs ? AnswerApplier::tellIfUnsaved(ui, ActionHistory::saveActionHistory())
                                      : QtFuture::makeReadyFuture();
                          return QFuture<void>(saved).then(uiThread(), [&ui] { ui.refreshActionHistoryPanel(); });
                      });
              })
        .unwrap();
}

} // namespace

QFuture<std::optional<CodeBlockInfo>> AnswerApplier::buildPendingChange(const AnswerCodeBlock &block,
                                                                        const LocalTime &time)
{
    if (!isSignedIn())
        return QtFuture::makeReadyFuture(std::optional<CodeBlockInfo>());
    return QtConcurrent::run([block, time]() { return buildNow(block, time); });
}

QFuture<void> AnswerApplier::autoApplyAnsweredBlocks(ApplyUi &ui, const AnswerTab &tab, const AnswerEvent &event)
{
    const LocalTime time = LocalTime::now();
    if (!isSignedIn() || event.blocks.isEmpty())
        return QtFuture::makeReadyFuture();
    const QList<AnswerCodeBlock> blocks = event.blocks;
    struct Built
    {
        QList<CodeBlockInfoPtr> changes;
        QList<PathList::Refused> unbuilt; // a folder, a device, a file that is not text: never a change
    };
    return QtConcurrent::run([blocks, time]() {
               Built built;
               for (const AnswerCodeBlock &block : blocks) {
                   QString why;
                   if (std::optional<CodeBlockInfo> change = buildNow(block, time, &why))
                       built.changes.append(std::make_shared<CodeBlockInfo>(std::move(*change)));
                   else
                       built.unbuilt.append({block.filePath, why});
               }
               return built;
           })
        .then(uiThread(),
              [&ui, tab, time](const Built &built) {
                  // A block that can never become a change is told with the others the answer
                  // could not write: why the tab may not write its path, else why it is no change.
                  QList<PathList::Refused> refused;
                  for (const PathList::Refused &unbuilt : built.unbuilt) {
                      CodeBlockInfo named;
                      named.filePath = unbuilt.path;
                      QString reason;
                      if (InsertPermission::judgeWrite(tab.tabId, named, &reason) !=
                          InsertPermission::Decision::refused)
                          reason = unbuilt.reason;
                      refused.append({unbuilt.path, reason});
                  }
                  const QList<CodeBlockInfoPtr> &changes = built.changes;
                  if (changes.isEmpty()) {
                      InsertPermission::showRefusal(ui, refused);
                      return QtFuture::makeReadyFuture();
                  }
                  const ActionBlock entry{tab.userPrompt, tab.currentUrl, time, {}};
                  // Not const: the continuation below stays in run's own promise, and a const copy
                  // of run cannot be moved out of it when it runs, so run would hold itself for ever.
                  std::shared_ptr<Application> run = startApplication(ui, changes, tab, entry, refused);
                  return run->promise.future()
                      .then(uiThread(),
                            [&ui, run, entry](const QList<CodeBlockInfoPtr> &all) {
                                if (!run->recorded)
                                    return record(ui, ActionBlock{entry.prompt, entry.url, entry.time, all});
                                // Failures and surprises of the last batch, or a save that failed.
                                QFuture<void> saved = run->stale ? tellIfUnsaved(ui, ActionHistory::saveActionHistory())
                                                                 : QtFuture::makeReadyFuture();
                                ActionHistory::endWrites(entry.time); // after that save
                                return saved.then(uiThread(), [&ui] { ui.refreshActionHistoryPanel(); });
                            })
                      .unwrap();
              })
        .unwrap();
}

QFuture<QList<CodeBlockInfoPtr>> AnswerApplier::applyPendingChanges(ApplyUi &ui, const QList<CodeBlockInfoPtr> &changes,
                                                                    const AnswerTab &tab)
{
    return startApplication(ui, changes, tab, std::nullopt)->promise.future();
}

QFuture<void> AnswerApplier::saveBlockFromPage(ApplyUi &ui, const AnswerTab &tab, const AnswerCodeBlock &block)
{
    const LocalTime time = LocalTime::now();
    if (!isSignedIn())
        return QtFuture::makeReadyFuture();
    return WriteConsent::judge(ui, block.filePath)
        .then(uiThread(),
              [&ui, block, time](const std::optional<WriteScope> &scope) {
                  if (!scope)
                      return QtFuture::makeReadyFuture(std::optional<std::pair<CodeBlockInfo, WriteScope>>());
                  return buildOrWhy(block, time)
                      .then(uiThread(), [&ui, path = block.filePath, scope](const BuiltOrWhy &made) {
                          const std::optional<CodeBlockInfo> built = builtOrTold(ui, path, made);
                          return built ? std::make_optional(std::make_pair(*built, *scope))
                                       : std::optional<std::pair<CodeBlockInfo, WriteScope>>();
                      });
              })
        .unwrap()
        .then(uiThread(),
              [&ui, tab, time](const std::optional<std::pair<CodeBlockInfo, WriteScope>> &built) {
                  if (!built)
                      return QtFuture::makeReadyFuture();
                  const CodeBlockInfo pending = built->first;
                  const auto change = std::make_shared<CodeBlockInfo>(pending);
                  change->markWritten();
                  const std::optional<QString> expectedOld =
                      pending.buttonOption == ButtonOption::update ? std::optional(pending.oldContent) : std::nullopt;
                  return writeRecordedAhead(ui, tab.context, time, change, built->second, expectedOld,
                                            [pending](CodeBlockInfo &entry, const UpsertResult &written) {
                                                entry.buttonOption = pending.buttonOption;
                                                entry.entityPathExist = pending.entityPathExist;
                                                entry.recordWrite(written);
                                            });
              })
        .unwrap();
}

QFuture<void> AnswerApplier::diffBlockFromPage(ApplyUi &ui, const AnswerTab &tab, const AnswerCodeBlock &block)
{
    return buildOrWhy(block, LocalTime::now())
        .then(uiThread(), [&ui, context = tab.context, path = block.filePath](const BuiltOrWhy &built) {
            const std::optional<CodeBlockInfo> change = builtOrTold(ui, path, built);
            if (change && context)
                openDiffCheckerAndApply(ui, context, *change); // runs on its own
        });
}

QFuture<void> AnswerApplier::openDiffCheckerAndApply(ApplyUi &ui, QObject *context, const CodeBlockInfo &change)
{
    const bool creates = change.buttonOption == ButtonOption::create;
    const QString label = translate(creates ? QStringLiteral("Create") : QStringLiteral("Update"));
    QPointer<QObject> guard(context);
    // A path that may never be written is refused before the dialog, and judged again on confirm.
    if (!WriteConsent::mayEverWrite(ui, change.filePath))
        return QtFuture::makeReadyFuture();
    auto chosen = std::make_shared<QString>();
    auto allowed = std::make_shared<WriteScope>();
    return ui.openDiffChecker(change.filePath, change.timeGenerated, change.diffInfo, label)
        .then(uiThread(),
              [&ui, change, chosen](const std::optional<QString> &text) {
                  if (!text)
                      return QtFuture::makeReadyFuture(std::optional<WriteScope>());
                  *chosen = *text;
                  return WriteConsent::judge(ui, change.filePath);
              })
        .unwrap()
        .then(uiThread(),
              [&ui, change, allowed](const std::optional<WriteScope> &scope) {
                  if (!scope)
                      return QtFuture::makeReadyFuture(false);
                  *allowed = *scope;
                  // The file may have been edited while the dialog was open.
                  return HistoryActions::confirmUnchanged(ui, change, HistoryActions::Touch::overwrite);
              })
        .unwrap()
        .then(uiThread(),
              [path = change.filePath](bool go) {
                  if (!go)
                      return QtFuture::makeReadyFuture(std::optional<std::optional<QString>>());
                  // What the write will replace, for the entry recorded ahead of it.
                  return QtConcurrent::run([path]() {
                      return std::optional<std::optional<QString>>(
                          FileOperations::entityExists(path) ? FileText::readFile(path).text.value_or(QString())
                                                             : std::optional<QString>());
                  });
              })
        .unwrap()
        .then(uiThread(),
              [&ui, guard, change, chosen, allowed](const std::optional<std::optional<QString>> &replaced) {
                  if (!replaced)
                      return QtFuture::makeReadyFuture();
                  const QString text = *chosen;
                  // Recorded as what happens on disk: over an existing file an update with the
                  // content it replaces, else a creation.
                  const bool none = change.buttonOption == ButtonOption::none;
                  const LocalTime time = LocalTime::now();
                  auto entry = std::make_shared<CodeBlockInfo>();
                  entry->filePath = change.filePath;
                  entry->url = change.url;
                  entry->targetString = text;
                  entry->entityPathExist = true;
                  entry->timeGenerated = time;
                  entry->buttonOption = none        ? ButtonOption::none
                                        : *replaced ? ButtonOption::updated
                                                    : ButtonOption::created;
                  entry->oldContent = replaced->value_or(QString());
                  entry->diffInfo = computeDiffInfo(entry->oldContent, text);
                  return writeRecordedAhead(ui, guard, time, entry, *allowed, *replaced,
                                            [none](CodeBlockInfo &recorded, const UpsertResult &written) {
                                                recorded.buttonOption = none ? ButtonOption::none
                                                                        : written.replacedExisting
                                                                            ? ButtonOption::updated
                                                                            : ButtonOption::created;
                                                if (recorded.oldContent != written.oldContent) {
                                                    recorded.oldContent = written.oldContent;
                                                    recorded.diffInfo =
                                                        computeDiffInfo(recorded.oldContent, recorded.targetString);
                                                }
                                            });
              })
        .unwrap();
}

QFuture<void> AnswerApplier::record(ApplyUi &ui, const ActionBlock &block)
{
    return tellIfUnsaved(ui, ActionHistory::appendActionBlock(block)).then(uiThread(), [&ui] {
        ui.refreshActionHistoryPanel();
    });
}

QFuture<void> AnswerApplier::tellIfUnsaved(ApplyUi &ui, const QFuture<void> &save)
{
    return QFuture<void>(save).onFailed(uiThread(), [&ui](const std::exception &e) {
        if (ActionHistory::claimFailureNotice()) {
            ui.showError(translate(QStringLiteral("Action History Not Saved")),
                         translateWith(QStringLiteral("The action history could not be saved: %e"),
                                       {{QStringLiteral("%e"), QString::fromUtf8(e.what())}}));
        }
        throw; // the caller's later steps do not run
    });
}
