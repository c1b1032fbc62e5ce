#include "apply/AnswerApplier.h"

#include "account/SignInStatus.h"
#include "apply/ActionHistory.h"
#include "apply/ApplyUi.h"
#include "apply/FileOperations.h"
#include "apply/HistoryActions.h"
#include "apply/InsertPermission.h"
#include "apply/PathList.h"
#include "common/FileText.h"
#include "shell/Translate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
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

std::optional<CodeBlockInfo> buildNow(const AnswerCodeBlock &block, const LocalTime &time)
{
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
        return std::nullopt;
    const FileText::ReadResult read = FileText::readFile(block.filePath);
    if (!read.text)
        return std::nullopt;
    change.targetString = withLastNewline(block.targetString, read.text);
    change.entityPathExist = true;
    change.buttonOption = ButtonOption::update;
    change.oldContent = *read.text;
    change.diffInfo = computeDiffInfo(change.oldContent, change.targetString);
    return change;
}

ActionBlock singleWrite(const LocalTime &time, const CodeBlockInfoPtr &change)
{
    return ActionBlock{QString(), QString(), time, {change}};
}

// One automatic application in progress: its changes are written strictly one after the other.
struct Application
{
    ApplyUi *ui = nullptr;
    QList<CodeBlockInfoPtr> changes;
    QList<CodeBlockInfoPtr> result;
    AnswerTab tab;
    qsizetype next = 0;
    QStringList withoutPermission; // the tab's auto-insert is off
    QStringList refused;           // outside the tab's allowed paths, or an unsafe path
    QStringList failed;
    QString failure; // the system's reason of the first failed write
    QPromise<QList<CodeBlockInfoPtr>> promise;
};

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
        run.ui->showErrorSnackBar(
            translateWith(
                QStringLiteral("Failed to save %s: %e"),
                {{QStringLiteral("%s"), PathList::shown(run.failed, separator)}, {QStringLiteral("%e"), run.failure}}),
            4000);
}

void applyNext(const std::shared_ptr<Application> &run)
{
    while (run->next < run->changes.size()) {
        const CodeBlockInfoPtr change = run->changes[run->next++];
        const InsertPermission::Decision decision = InsertPermission::judgeWrite(run->tab.tabId, *change);
        if (decision != InsertPermission::Decision::allowed) {
            (decision == InsertPermission::Decision::off ? run->withoutPermission : run->refused)
                .append(change->filePath);
            run->result.append(change); // stays pending
            continue;
        }
        FileOperations::upsertFile(*run->ui, run->tab.context, change->filePath, change->targetString)
            .then(uiThread(), [run, change](const UpsertResult &written) {
                if (written.success) {
                    change->recordWrite(written);
                    run->result.append(change);
                } else {
                    if (run->failed.isEmpty())
                        run->failure = written.reason;
                    run->failed.append(change->filePath);
                }
                applyNext(run);
            });
        return;
    }
    reportTrouble(*run);
    run->promise.addResult(run->result);
    run->promise.finish();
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
    return QtConcurrent::run([blocks, time]() {
               QList<CodeBlockInfoPtr> changes;
               for (const AnswerCodeBlock &block : blocks) {
                   if (std::optional<CodeBlockInfo> change = buildNow(block, time))
                       changes.append(std::make_shared<CodeBlockInfo>(std::move(*change)));
               }
               return changes;
           })
        .then(uiThread(),
              [&ui, tab](const QList<CodeBlockInfoPtr> &changes) {
                  if (changes.isEmpty())
                      return QtFuture::makeReadyFuture(QList<CodeBlockInfoPtr>());
                  return applyPendingChanges(ui, changes, tab);
              })
        .unwrap()
        .then(uiThread(),
              [&ui, tab, time](const QList<CodeBlockInfoPtr> &recorded) {
                  if (recorded.isEmpty())
                      return QtFuture::makeReadyFuture();
                  return record(ui, ActionBlock{tab.userPrompt, tab.currentUrl, time, recorded});
              })
        .unwrap();
}

QFuture<QList<CodeBlockInfoPtr>> AnswerApplier::applyPendingChanges(ApplyUi &ui, const QList<CodeBlockInfoPtr> &changes,
                                                                    const AnswerTab &tab)
{
    auto run = std::make_shared<Application>();
    run->ui = &ui;
    run->changes = changes;
    run->tab = tab;
    run->promise.start();
    QFuture<QList<CodeBlockInfoPtr>> future = run->promise.future();
    applyNext(run);
    return future;
}

QFuture<void> AnswerApplier::saveBlockFromPage(ApplyUi &ui, const AnswerTab &tab, const AnswerCodeBlock &block)
{
    const LocalTime time = LocalTime::now();
    return buildPendingChange(block, time)
        .then(uiThread(),
              [&ui, tab, time](const std::optional<CodeBlockInfo> &built) {
                  if (!built)
                      return QtFuture::makeReadyFuture();
                  const auto change = std::make_shared<CodeBlockInfo>(*built);
                  return FileOperations::upsertFile(ui, tab.context, change->filePath, change->targetString)
                      .then(uiThread(),
                            [&ui, change, time](const UpsertResult &written) {
                                if (!written.success) {
                                    ui.showErrorSnackBar(
                                        written.reason.isEmpty()
                                            ? translateWith(QStringLiteral("Failed to save %s."),
                                                            {{QStringLiteral("%s"), change->filePath}})
                                            : translateWith(QStringLiteral("Failed to save %s: %e"),
                                                            {{QStringLiteral("%s"), change->filePath},
                                                             {QStringLiteral("%e"), written.reason}}),
                                        4000);
                                    return QtFuture::makeReadyFuture();
                                }
                                change->recordWrite(written);
                                return record(ui, singleWrite(time, change));
                            })
                      .unwrap();
              })
        .unwrap();
}

QFuture<void> AnswerApplier::diffBlockFromPage(ApplyUi &ui, const AnswerTab &tab, const AnswerCodeBlock &block)
{
    return buildPendingChange(block, LocalTime::now())
        .then(uiThread(), [&ui, context = tab.context](const std::optional<CodeBlockInfo> &change) {
            if (change && context)
                openDiffCheckerAndApply(ui, context, *change); // runs on its own
        });
}

QFuture<void> AnswerApplier::openDiffCheckerAndApply(ApplyUi &ui, QObject *context, const CodeBlockInfo &change)
{
    const bool creates = change.buttonOption == ButtonOption::create;
    const QString label = translate(creates ? QStringLiteral("Create") : QStringLiteral("Update"));
    QPointer<QObject> guard(context);
    return ui.openDiffChecker(change.filePath, change.timeGenerated, change.diffInfo, label)
        .then(uiThread(),
              [&ui, change](const std::optional<QString> &chosen) {
                  if (!chosen)
                      return QtFuture::makeReadyFuture(std::optional<QString>());
                  // The file may have been edited while the dialog was open.
                  return HistoryActions::confirmUnchanged(ui, change, HistoryActions::Touch::overwrite)
                      .then([chosen](bool go) { return go ? chosen : std::optional<QString>(); });
              })
        .unwrap()
        .then(uiThread(),
              [&ui, guard, change](const std::optional<QString> &chosen) {
                  if (!chosen)
                      return QtFuture::makeReadyFuture();
                  const QString text = *chosen;
                  return FileOperations::upsertFile(ui, guard, change.filePath, text)
                      .then(uiThread(),
                            [&ui, change, text](const UpsertResult &written) {
                                if (!written.success)
                                    return QtFuture::makeReadyFuture();
                                // Recorded as what happened on disk: over an existing file an
                                // update with the content it replaced, else a creation.
                                const ButtonOption recordedState = change.buttonOption == ButtonOption::none
                                                                       ? ButtonOption::none
                                                                   : written.replacedExisting ? ButtonOption::updated
                                                                                              : ButtonOption::created;
                                const LocalTime time = LocalTime::now();
                                auto entry = std::make_shared<CodeBlockInfo>();
                                entry->filePath = change.filePath;
                                entry->url = change.url;
                                entry->targetString = text;
                                entry->entityPathExist = true;
                                entry->timeGenerated = time;
                                entry->buttonOption = recordedState;
                                entry->oldContent = written.oldContent;
                                entry->diffInfo = computeDiffInfo(written.oldContent, text);
                                return record(ui, singleWrite(time, entry));
                            })
                      .unwrap();
              })
        .unwrap();
}

QFuture<void> AnswerApplier::record(ApplyUi &ui, const ActionBlock &block)
{
    return ActionHistory::appendActionBlock(block).then(uiThread(), [&ui] { ui.refreshActionHistoryPanel(); });
}
