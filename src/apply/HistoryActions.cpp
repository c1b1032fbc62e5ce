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

namespace {

QObject *uiThread()
{
    return QCoreApplication::instance();
}

using Touch = HistoryActions::Touch;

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
    return QtConcurrent::run([path, expected]() {
               if (!FileOperations::entityExists(path))
                   return true; // nothing there to overwrite or delete
               if (!expected)
                   return false;
               const FileText::ReadResult read = FileText::readFile(path);
               return read.text && *read.text == *expected;
           })
        .then(uiThread(),
              [&ui, path, touch](bool unchanged) {
                  if (unchanged)
                      return QtFuture::makeReadyFuture(true);
                  const bool remove = touch == Touch::remove;
                  return ui.confirmChangedFile(
                      translate(QStringLiteral("File Changed")),
                      translateWith(
                          remove
                              ? QStringLiteral("%v has changed since this change was recorded. Delete it anyway?")
                              : QStringLiteral("%v has changed since this change was recorded. Overwrite it anyway?"),
                          {{QStringLiteral("%v"), leftToRight(path)}}),
                      translate(remove ? QStringLiteral("Delete") : QStringLiteral("Overwrite")));
              })
        .unwrap();
}

namespace {

// A recorded path is judged like any other path from an answer, every time it is written: the
// history file may have been edited, and refused blocks are recorded as they came. Gives what the
// write may reach, none when it must not go ahead.
QFuture<std::optional<WriteScope>> consentedAndUnchanged(ApplyUi &ui, const CodeBlockInfoPtr &change, Touch touch)
{
    const auto intent = touch == Touch::remove ? WriteConsent::Intent::remove : WriteConsent::Intent::write;
    return WriteConsent::judge(ui, change->filePath, intent)
        .then(uiThread(),
              [&ui, change, touch](const std::optional<WriteScope> &scope) {
                  if (!scope)
                      return QtFuture::makeReadyFuture(std::optional<WriteScope>());
                  return HistoryActions::confirmUnchanged(ui, *change, touch).then([scope](bool unchanged) {
                      return unchanged ? scope : std::optional<WriteScope>();
                  });
              })
        .unwrap();
}

// Writes `content` over the change's file after the checks above; the result of the write, or
// nothing when the user declined.
QFuture<std::optional<UpsertResult>> guardedWrite(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                                                  const QString &content)
{
    QPointer<QObject> guard(context);
    return consentedAndUnchanged(ui, change, Touch::overwrite)
        .then(uiThread(),
              [&ui, guard, change, content](const std::optional<WriteScope> &scope) {
                  if (!scope)
                      return QtFuture::makeReadyFuture(std::optional<UpsertResult>());
                  return FileOperations::upsertFile(ui, guard, change->filePath, content, *scope)
                      .then([](const UpsertResult &result) { return std::optional<UpsertResult>(result); });
              })
        .unwrap();
}

// Shown even when the card that started the write has been rebuilt meanwhile: the user asked for
// the write and must learn that it failed.
void showFailure(ApplyUi &ui, const QPointer<QObject> &, const QString &text, const QString &error)
{
    ui.showErrorSnackBar(translateWith(text, {{QStringLiteral("%v"), translateMessage(error)}}), 2000);
}

void showWriteFailure(ApplyUi &ui, const QPointer<QObject> &context, bool creates, const QString &error)
{
    showFailure(ui, context,
                creates ? QStringLiteral("Failed to create file: %v") : QStringLiteral("Failed to update file: %v"),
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

QFuture<void> saveAndRefresh(ApplyUi &ui, const HistoryActions::Refresh &refresh)
{
    return AnswerApplier::tellIfUnsaved(ui, ActionHistory::saveActionHistory()).then(uiThread(), [refresh] {
        if (refresh)
            refresh();
    });
}

// Runs `action` on each change in order, each after the one before has finished; gives true when
// any of them gave true.
struct Sequence
{
    QList<CodeBlockInfoPtr> changes;
    std::function<QFuture<bool>(const CodeBlockInfoPtr &)> action;
    qsizetype next = 0;
    bool any = false;
    QPromise<bool> promise;
};

void runNext(const std::shared_ptr<Sequence> &run)
{
    if (run->next >= run->changes.size()) {
        run->promise.addResult(run->any);
        run->promise.finish();
        return;
    }
    const CodeBlockInfoPtr change = run->changes[run->next++];
    run->action(change).then(uiThread(), [run](bool done) {
        run->any = run->any || done;
        runNext(run);
    });
}

QFuture<bool> eachInTurn(const QList<CodeBlockInfoPtr> &changes,
                         std::function<QFuture<bool>(const CodeBlockInfoPtr &)> action)
{
    auto run = std::make_shared<Sequence>();
    run->changes = changes;
    run->action = std::move(action);
    run->promise.start();
    QFuture<bool> future = run->promise.future();
    runNext(run);
    return future;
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

// Save All and Undo All: the action on each change in turn, then one save when any succeeded.
// Paths that may never be written are told about together first and left out.
QFuture<void> forAll(ApplyUi &ui, QObject *context, const QList<CodeBlockInfoPtr> &changes,
                     QFuture<bool> (*action)(ApplyUi &, QObject *, const CodeBlockInfoPtr &),
                     const HistoryActions::Refresh &refresh)
{
    QPointer<QObject> guard(context);
    QStringList paths;
    for (const CodeBlockInfoPtr &change : changes)
        paths.append(change->filePath);
    const QStringList refused = WriteConsent::refuseUnwritable(ui, paths);
    QList<CodeBlockInfoPtr> writable;
    for (const CodeBlockInfoPtr &change : changes) {
        if (!refused.contains(change->filePath))
            writable.append(change);
    }
    return eachInTurn(writable,
                      [&ui, guard, action](const CodeBlockInfoPtr &change) { return action(ui, guard, change); })
        .then(uiThread(),
              [&ui, refresh](bool any) { return any ? saveAndRefresh(ui, refresh) : QtFuture::makeReadyFuture(); })
        .unwrap();
}

// Create, Update, Created and Updated: writes the target content again.
QFuture<void> writeTarget(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                          const HistoryActions::Refresh &refresh)
{
    if (FileOperations::looksLikeInsertInstruction(change->targetString))
        return QtFuture::makeReadyFuture();
    QPointer<QObject> guard(context);
    const bool creates = change->buttonOption == ButtonOption::create;
    return guardedWrite(ui, context, change, change->targetString)
        .then(uiThread(),
              [&ui, guard, change, creates, refresh](const std::optional<UpsertResult> &written) {
                  if (!written)
                      return QtFuture::makeReadyFuture();
                  if (!written->success) {
                      showWriteFailure(ui, guard, creates, written->error);
                      return QtFuture::makeReadyFuture();
                  }
                  change->recordWrite(*written);
                  return saveAndRefresh(ui, refresh);
              })
        .unwrap();
}

// A change recorded ahead of a write that a crash cut short: the file is still as it was before.
QFuture<bool> isAlreadyUndone(const CodeBlockInfoPtr &change)
{
    const QString path = change->filePath;
    const bool created = change->buttonOption == ButtonOption::created;
    const QString old = change->oldContent;
    return QtConcurrent::run([path, created, old]() {
        if (created)
            return !FileOperations::entityExists(path) && !QFileInfo(path).isSymLink();
        const FileText::ReadResult read = FileText::readFile(path);
        return read.text && *read.text == old;
    });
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

QFuture<bool> restoreNow(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change)
{
    QPointer<QObject> guard(context);
    if (change->buttonOption == ButtonOption::created) {
        return consentedAndUnchanged(ui, change, Touch::remove)
            .then(uiThread(),
                  [&ui, change](const std::optional<WriteScope> &scope) {
                      if (!scope)
                          return QtFuture::makeReadyFuture(false);
                      return FileOperations::deleteFile(change->filePath, *scope)
                          .then(uiThread(), [&ui, change](const FileOperationResult &deleted) {
                              if (!deleted.success) {
                                  qCWarning(lcApply).noquote() << deleted.toString();
                                  showDeleteFailure(ui, change->filePath, deleted);
                                  return false;
                              }
                              markUndone(*change);
                              return true;
                          });
                  })
            .unwrap();
    }
    if (change->buttonOption == ButtonOption::updated) {
        return guardedWrite(ui, context, change, change->oldContent)
            .then(uiThread(), [&ui, guard, change](const std::optional<UpsertResult> &written) {
                if (!written)
                    return false;
                if (!written->success) {
                    showFailure(ui, guard, QStringLiteral("Failed to restore file: %v"), written->error);
                    return false;
                }
                markUndone(*change);
                return true;
            });
    }
    return QtFuture::makeReadyFuture(false);
}

} // namespace

QFuture<bool> HistoryActions::restoreFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change)
{
    if (change->buttonOption != ButtonOption::created && change->buttonOption != ButtonOption::updated)
        return QtFuture::makeReadyFuture(false);
    if (change->buttonOption == ButtonOption::updated && FileOperations::looksLikeInsertInstruction(change->oldContent))
        return QtFuture::makeReadyFuture(false);
    if (!WriteConsent::mayEverWrite(ui, change->filePath))
        return QtFuture::makeReadyFuture(false);
    // Nothing to ask about and nothing to write when the file already is as before the change.
    return isAlreadyUndone(change)
        .then(uiThread(),
              [&ui, guard = QPointer<QObject>(context), change](bool undone) {
                  if (!undone)
                      return restoreNow(ui, guard, change);
                  markUndone(*change);
                  return QtFuture::makeReadyFuture(true);
              })
        .unwrap();
}

QFuture<bool> HistoryActions::reapplyFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change)
{
    const bool creates = change->buttonOption == ButtonOption::create;
    if (FileOperations::looksLikeInsertInstruction(change->targetString) ||
        (!creates && change->buttonOption != ButtonOption::update))
        return QtFuture::makeReadyFuture(false);
    QPointer<QObject> guard(context);
    return guardedWrite(ui, context, change, change->targetString)
        .then(uiThread(), [&ui, guard, change, creates](const std::optional<UpsertResult> &written) {
            if (!written)
                return false;
            if (!written->success) {
                showWriteFailure(ui, guard, creates, written->error);
                return false;
            }
            change->recordWrite(*written);
            return true;
        });
}

QFuture<void> HistoryActions::createFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                                                Refresh refresh)
{
    return writeTarget(ui, context, change, refresh);
}

QFuture<void> HistoryActions::writeFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                                               Refresh refresh)
{
    return writeTarget(ui, context, change, refresh);
}

QFuture<void> HistoryActions::undoFromHistory(ApplyUi &ui, QObject *context, const CodeBlockInfoPtr &change,
                                              Refresh refresh)
{
    return restoreFromHistory(ui, context, change)
        .then(
            uiThread(),
            [&ui, refresh](bool undone) { return undone ? saveAndRefresh(ui, refresh) : QtFuture::makeReadyFuture(); })
        .unwrap();
}

QFuture<void> HistoryActions::saveAllFromHistory(ApplyUi &ui, QObject *context, const QList<CodeBlockInfoPtr> &changes,
                                                 Refresh refresh)
{
    return forAll(ui, context, inStates(changes, ButtonOption::create, ButtonOption::update), reapplyFromHistory,
                  refresh);
}

QFuture<void> HistoryActions::undoAllFromHistory(ApplyUi &ui, QObject *context, const QList<CodeBlockInfoPtr> &changes,
                                                 Refresh refresh)
{
    // Last change first: an answer with several blocks for one file recorded its creation and then
    // updates of it, and only undoing them all in reverse leaves the file as it was before.
    QList<CodeBlockInfoPtr> written = inStates(changes, ButtonOption::created, ButtonOption::updated);
    std::reverse(written.begin(), written.end());
    return forAll(ui, context, written, restoreFromHistory, refresh);
}
