#include "apply/FileOperations.h"

#include "apply/ApplyUi.h"
#include "common/AtomicFileWriter.h"
#include "common/FileText.h"
#include "common/LogCategories.h"
#include "common/PathGuard.h"
#include "common/PathRules.h"
#include "shell/Translate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>
#include <cerrno>
#include <functional>

namespace {

struct WriteOutcome
{
    UpsertResult result;
    bool wrote = false;
    bool created = false; // the outcome is that of a creation
    bool refused = false; // the path guard refused the path at write time; `reason` is English
};

std::function<void(const QString &)> s_beforeWrite;

void beforeWrite(const QString &path)
{
    if (s_beforeWrite)
        s_beforeWrite(path);
}

// The path is judged again when the write is due, under its turn: whatever a caller judged, the
// data folder and paths that are not plain are refused here, and the path must still lead where
// it led when the caller judged it (`judged`). The writer itself then follows no link on the way.
PathGuard::Verdict judgeAtWrite(const QString &path, const QString &judged)
{
    const PathGuard::Verdict verdict = PathGuard::judgeAnywhere(path);
    if (verdict != PathGuard::Verdict::allowed)
        return verdict;
    return PathGuard::resolvedTarget(path) == judged ? verdict : PathGuard::Verdict::moved;
}

WriteOutcome failed(bool created, const QString &error, const QString &reason, const OsError &os)
{
    qCWarning(lcApply).noquote() << error;
    WriteOutcome outcome;
    outcome.created = created;
    const auto type = os.isPermissionError() && !created ? UpsertErrorType::permissionDenied : UpsertErrorType::other;
    outcome.result = {false, error, QString(), type, false, reason, os};
    return outcome;
}

WriteOutcome failed(bool created, const QString &what, const OsError &os)
{
    return failed(created, what + QStringLiteral(": ") + os.text, os.text, os);
}

WriteOutcome refused(bool created, const QString &path, const QString &reason)
{
    WriteOutcome outcome =
        failed(created, QStringLiteral("Cannot write file ") + path + QStringLiteral(": ") + reason, reason, OsError{});
    outcome.refused = true;
    return outcome;
}

WriteOutcome refused(bool created, const QString &path, PathGuard::Verdict verdict)
{
    return refused(created, path, PathGuard::reasonText(verdict));
}

// Left as it is for a reason of the program's own (English, translated where it is shown).
WriteOutcome notWritten(const QString &path, const QString &reason)
{
    return failed(false, QStringLiteral("Cannot write file ") + path + QStringLiteral(": ") + reason, reason,
                  OsError{});
}

WriteOutcome createNow(const QString &path, const QString &content, const QString &judged)
{
    WriteOutcome outcome;
    outcome.created = true;
    if (path.isEmpty())
        return outcome;
    const QString folder = PathRules::dirName(judged);
    if (!QFileInfo(folder).isDir()) {
        const FileResult made = AtomicFileWriter::createFolders(folder);
        if (!made.ok && made.os.code == 0)
            return refused(true, path, made.error);
        if (!made.ok)
            return failed(true, made.error, made.os.text, made.os);
    }
    // Never over a file that appeared since the probe: Undo would delete it as a file it created.
    const FileWriteResult written =
        AtomicFileWriter::write(path, content.toUtf8(), AtomicFileWriter::Mode::createNew, judged);
    if (written.refused)
        return refused(true, path, written.error);
    if (!written.ok)
        return failed(true, QStringLiteral("Cannot create file ") + path, written.os);
    outcome.wrote = true;
    outcome.result = UpsertResult{};
    outcome.result.success = true;
    return outcome;
}

WriteOutcome upsertNow(const QString &path, const QString &content, const QString &judged)
{
    WriteOutcome outcome;
    if (path.isEmpty())
        return outcome;
    // The content read here is the one replaced: no other write of this file runs in between.
    const AtomicFileWriter::PathTurn turn(path);
    beforeWrite(path);
    if (const PathGuard::Verdict verdict = judgeAtWrite(path, judged); verdict != PathGuard::Verdict::allowed)
        return refused(!FileOperations::entityExists(path), path, verdict);
    if (!FileOperations::entityExists(path))
        return createNow(path, content, judged);
    if (QFileInfo(path).isDir())
        return failed(false, QStringLiteral("Cannot write file ") + path, OsError::fromErrno(EISDIR));
    if (!FileOperations::isRegularFile(path))
        return notWritten(path, QStringLiteral("the path is not a regular file"));
    // Strict UTF-8: a file that is not text is never read with replacement characters (an Undo
    // would then write those back).
    const FileText::ReadResult old = FileText::readFile(path);
    if (old.missing) // vanished since the check
        return failed(false, old.error, old.error, OsError{ENOENT, QFileDevice::OpenError, old.error});
    if (!old.text)
        return notWritten(path, old.error);
    const FileWriteResult written =
        AtomicFileWriter::write(path, content.toUtf8(), AtomicFileWriter::Mode::replace, judged);
    if (written.refused)
        return refused(false, path, written.error);
    if (!written.ok)
        return failed(false, QStringLiteral("Cannot write file ") + path, written.os);
    outcome.wrote = true;
    outcome.result = UpsertResult{};
    outcome.result.success = true;
    outcome.result.oldContent = *old.text;
    outcome.result.replacedExisting = true;
    return outcome;
}

// Back on the UI thread: the summary dot after a write, the dialog after a permission failure.
// A refusal's reason is the path guard's, shown in the user's language.
UpsertResult report(ApplyUi &ui, const WriteOutcome &outcome, const QString &path, const QPointer<QObject> &context)
{
    if (outcome.wrote)
        ui.markSummaryPanelUpdated();
    if (!outcome.wrote && outcome.result.os.isPermissionError() && context) {
        const QString message = outcome.created ? QStringLiteral("Cannot create the file at %v: %e")
                                                : QStringLiteral("Cannot update the file at %v: %e");
        // The sentence names the path already: only the system's reason goes after it.
        ui.showPermissionDenied(translate(QStringLiteral("Permission Denied")),
                                translateWith(message, {{QStringLiteral("%v"), leftToRight(path)},
                                                        {QStringLiteral("%e"), outcome.result.reason}}));
    }
    UpsertResult result = outcome.result;
    if (outcome.refused)
        result.reason = translate(result.reason);
    return result;
}

} // namespace

QFuture<UpsertResult> FileOperations::upsertFile(ApplyUi &ui, QObject *context, const QString &path,
                                                 const QString &content)
{
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(UpsertResult{});
    QPointer<QObject> guard(context);
    // Where the path leads now, as the caller has just judged it.
    const QString judged = PathGuard::resolvedTarget(path);
    return QtConcurrent::run([path, content, judged]() { return upsertNow(path, content, judged); })
        .then(QCoreApplication::instance(),
              [&ui, path, guard](const WriteOutcome &outcome) { return report(ui, outcome, path, guard); });
}

QFuture<bool> FileOperations::recursivelyCreateFile(ApplyUi &ui, const QString &path, const QString &content,
                                                    QObject *context)
{
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(false);
    QPointer<QObject> guard(context);
    const QString judged = PathGuard::resolvedTarget(path);
    return QtConcurrent::run([path, content, judged]() {
               const AtomicFileWriter::PathTurn turn(path);
               beforeWrite(path);
               if (const PathGuard::Verdict verdict = judgeAtWrite(path, judged);
                   verdict != PathGuard::Verdict::allowed)
                   return refused(true, path, verdict);
               return createNow(path, content, judged);
           })
        .then(QCoreApplication::instance(), [&ui, path, guard](const WriteOutcome &outcome) {
            report(ui, outcome, path, guard);
            return outcome.wrote;
        });
}

QFuture<FileOperationResult> FileOperations::deleteFile(const QString &path)
{
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(FileOperationResult::failed(QStringLiteral("File path is empty")));
    // A link at the path is removed itself, so only its folder counts.
    const QString judgedFolder = PathGuard::resolvedTarget(PathRules::dirName(path));
    return QtConcurrent::run([path, judgedFolder]() {
        // Only a file counts: a folder "does not exist" here and is never removed.
        if (const QFileInfo info(path); !info.isFile())
            return FileOperationResult::failed(QStringLiteral("File does not exist: ") + path, path,
                                               OsError::fromErrno(info.isDir() ? EISDIR : ENOENT));
        const AtomicFileWriter::PathTurn turn(path);
        beforeWrite(path);
        OsError why;
        if (const PathGuard::Verdict verdict = PathGuard::judgeAnywhere(path); verdict != PathGuard::Verdict::allowed) {
            why.text = PathGuard::reasonText(verdict);
            qCWarning(lcApply).noquote() << QStringLiteral("Cannot delete ") + path + QStringLiteral(": ") + why.text;
            return FileOperationResult::failed(QStringLiteral("Failed to delete file: ") + path, path, why);
        }
        const FileResult removed = AtomicFileWriter::removeJudged(path, judgedFolder);
        if (!removed.ok) {
            why = removed.os.code != 0 ? removed.os : OsError{0, QFileDevice::RemoveError, removed.error};
            qCWarning(lcApply).noquote() << QStringLiteral("Cannot delete ") + path + QStringLiteral(": ") + why.text;
        }
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return FileOperationResult::failed(QStringLiteral("Failed to delete file: ") + path, path, why);
        return FileOperationResult::deleted(path);
    });
}

void FileOperations::setBeforeWriteForTesting(std::function<void(const QString &path)> hook)
{
    s_beforeWrite = std::move(hook);
}

bool FileOperations::entityExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool FileOperations::isRegularFile(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool FileOperations::looksLikeInsertInstruction(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(QLatin1String("is a file")) && trimmed.endsWith(QLatin1String("The label is"));
}
