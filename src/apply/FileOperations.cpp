#include "apply/FileOperations.h"

#include "apply/ApplyUi.h"
#include "common/AtomicFileWriter.h"
#include "common/FileText.h"
#include "common/LogCategories.h"
#include "common/PathGuard.h"
#include "common/PathRules.h"
#include "common/Utf8Json.h"
#include "shell/Translate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>
#include <cerrno>
#include <cstring>
#include <functional>

namespace {

struct WriteOutcome
{
    UpsertResult result;
    bool wrote = false;
    bool created = false; // the outcome is that of a creation
    bool refused = false; // the path guard refused the path at write time; `reason` is English
};

std::function<void(FileOperations::Window, const QString &)> s_hook;

void hook(FileOperations::Window window, const QString &path)
{
    if (s_hook)
        s_hook(window, path);
}

// The path is judged again when the write is due, under its turn, against what the user allowed:
// one that led inside and leads elsewhere now has changed since it was checked.
WriteScope::Landing judgeAtWrite(const WriteScope::Landing &landing)
{
    if (landing.verdict != PathGuard::Verdict::outside)
        return landing;
    return {PathGuard::Verdict::moved, landing.target};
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

// The text written as UTF-8 a slice at a time, so a large file's bytes are never held whole.
FileWriteResult writeText(const QString &path, const QString &content, AtomicFileWriter::Mode mode,
                          const QString &target, const AtomicFileWriter::Previous &previous = {})
{
    return AtomicFileWriter::writeProduced(
        path,
        [&content](const AtomicFileWriter::Sink &sink, QString *) {
            constexpr qsizetype gather = 1024 * 1024;
            QByteArray bytes;
            const bool sent = Utf8Json::forEachUtf8Slice(content, [&](QByteArrayView slice) {
                bytes += slice;
                return bytes.size() < gather || sink({std::exchange(bytes, QByteArray())});
            });
            return sent && (bytes.isEmpty() || sink({bytes}));
        },
        mode, target, previous);
}

// Whether `bytes` are `text` in UTF-8, judged without decoding them. A text with a lone surrogate
// half has no such form: its bytes are never taken as equal.
bool isUtf8Of(const QByteArray &bytes, QStringView text)
{
    if (!text.isValidUtf16())
        return false;
    qsizetype at = 0;
    const bool same = Utf8Json::forEachUtf8Slice(text, [&](QByteArrayView utf8) {
        if (utf8.size() > bytes.size() - at ||
            std::memcmp(bytes.constData() + at, utf8.data(), size_t(utf8.size())) != 0)
            return false;
        at += utf8.size();
        return true;
    });
    return same && at == bytes.size();
}

// Left as it is for a reason of the program's own (English, translated where it is shown).
WriteOutcome notWritten(const QString &path, const QString &reason)
{
    return failed(false, QStringLiteral("Cannot write file ") + path + QStringLiteral(": ") + reason, reason,
                  OsError{});
}

WriteOutcome createNow(const QString &path, const QString &content, const QString &target)
{
    WriteOutcome outcome;
    outcome.created = true;
    const QString folder = PathRules::dirName(target);
    if (!QFileInfo(folder).isDir()) {
        const FileResult made = AtomicFileWriter::createFolders(folder);
        if (!made.ok && made.os.code == 0)
            return refused(true, path, made.error);
        if (!made.ok)
            return failed(true, made.error, made.os.text, made.os);
    }
    // Never over a file that appeared since the probe: Undo would delete it as a file it created.
    const FileWriteResult written = writeText(path, content, AtomicFileWriter::Mode::createNew, target);
    if (written.refused)
        return refused(true, path, written.error);
    if (!written.ok)
        return failed(true, QStringLiteral("Cannot create file ") + path, written.os);
    outcome.wrote = true;
    outcome.result = UpsertResult{};
    outcome.result.success = true;
    return outcome;
}

WriteOutcome upsertNow(const QString &path, const QString &content, const WriteScope &scope,
                       const std::optional<QString> &recordedOld)
{
    WriteOutcome outcome;
    if (path.isEmpty())
        return outcome;
    // The content read here is the one replaced: no other write of this file runs in between.
    const AtomicFileWriter::PathTurn turn(path);
    hook(FileOperations::Window::beforeJudge, path);
    const WriteScope::Landing landing = judgeAtWrite(scope.judgeWrite(path));
    if (landing.verdict != PathGuard::Verdict::allowed)
        return refused(!FileOperations::entityExists(path), path, landing.verdict);
    hook(FileOperations::Window::afterJudge, path);
    if (!FileOperations::entityExists(path))
        return createNow(path, content, landing.target);
    if (QFileInfo(path).isDir())
        return failed(false, QStringLiteral("Cannot write file ") + path, OsError::fromErrno(EISDIR));
    if (!FileOperations::isRegularFile(path))
        return notWritten(path, QStringLiteral("the path is not a regular file"));
    // The old content is read where the write lands, following no link, and is the file replaced.
    // Strict UTF-8: a file that is not text is never read with replacement characters (an Undo
    // would then write those back).
    bool vanished = false;
    std::optional<QString> old;
    FileWriteResult written;
    try {
        written =
            writeText(path, content, AtomicFileWriter::Mode::replace, landing.target, [&](const QByteArray *bytes) {
                vanished = !bytes;
                if (bytes && recordedOld && isUtf8Of(*bytes, *recordedOld))
                    old = recordedOld;
                else if (bytes)
                    old = FileText::decodeUtf8(*bytes);
                return old.has_value();
            });
    } catch (const std::bad_alloc &) {
        return notWritten(path, QStringLiteral("Not enough memory")); // too big to hold
    }
    if (written.refused)
        return refused(false, path, written.error);
    if (vanished) {
        const QString error = QStringLiteral("File not found: ") + path;
        return failed(false, error, error, OsError{ENOENT, QFileDevice::OpenError, error});
    }
    if (!old && written.os.code == 0 && written.error.isEmpty())
        return notWritten(path, QStringLiteral("the file is not UTF-8 text"));
    if (!written.ok)
        return failed(false, QStringLiteral("Cannot write file ") + path, written.os);
    outcome.wrote = true;
    outcome.result = UpsertResult{};
    outcome.result.success = true;
    outcome.result.oldContent = *old;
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
                                                 const QString &content, const WriteScope &scope,
                                                 const std::optional<QString> &recordedOld)
{
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(UpsertResult{});
    hook(Window::handedOver, path);
    QPointer<QObject> guard(context);
    return QtConcurrent::run(
               [path, content, scope, recordedOld]() { return upsertNow(path, content, scope, recordedOld); })
        .then(QCoreApplication::instance(),
              [&ui, path, guard](const WriteOutcome &outcome) { return report(ui, outcome, path, guard); });
}

QFuture<bool> FileOperations::recursivelyCreateFile(ApplyUi &ui, const QString &path, const QString &content,
                                                    QObject *context, const WriteScope &scope)
{
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(false);
    hook(Window::handedOver, path);
    QPointer<QObject> guard(context);
    return QtConcurrent::run([path, content, scope]() {
               const AtomicFileWriter::PathTurn turn(path);
               hook(Window::beforeJudge, path);
               const WriteScope::Landing landing = judgeAtWrite(scope.judgeWrite(path));
               if (landing.verdict != PathGuard::Verdict::allowed)
                   return refused(true, path, landing.verdict);
               hook(Window::afterJudge, path);
               return createNow(path, content, landing.target);
           })
        .then(QCoreApplication::instance(), [&ui, path, guard](const WriteOutcome &outcome) {
            report(ui, outcome, path, guard);
            return outcome.wrote;
        });
}

QFuture<FileOperationResult> FileOperations::deleteFile(const QString &path, const WriteScope &scope)
{
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(FileOperationResult::failed(QStringLiteral("File path is empty")));
    hook(Window::handedOver, path);
    return QtConcurrent::run([path, scope]() {
        // Only a file counts: a folder "does not exist" here and is never removed.
        if (const QFileInfo info(path); !info.isFile())
            return FileOperationResult::failed(QStringLiteral("File does not exist: ") + path, path,
                                               OsError::fromErrno(info.isDir() ? EISDIR : ENOENT));
        const AtomicFileWriter::PathTurn turn(path);
        hook(Window::beforeJudge, path);
        OsError why;
        // A link at the path is removed itself, so only its folder is followed.
        const WriteScope::Landing landing = judgeAtWrite(scope.judgeRemoval(path));
        if (landing.verdict != PathGuard::Verdict::allowed) {
            why.text = PathGuard::reasonText(landing.verdict);
            qCWarning(lcApply).noquote() << QStringLiteral("Cannot delete ") + path + QStringLiteral(": ") + why.text;
            return FileOperationResult::failed(QStringLiteral("Failed to delete file: ") + path, path, why);
        }
        hook(Window::afterJudge, path);
        const FileResult removed = AtomicFileWriter::removeJudged(path, PathRules::dirName(landing.target));
        if (!removed.ok) {
            why = removed.os.code != 0 ? removed.os : OsError{0, QFileDevice::RemoveError, removed.error};
            qCWarning(lcApply).noquote() << QStringLiteral("Cannot delete ") + path + QStringLiteral(": ") + why.text;
        }
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return FileOperationResult::failed(QStringLiteral("Failed to delete file: ") + path, path, why);
        return FileOperationResult::deleted(path);
    });
}

void FileOperations::setHookForTesting(std::function<void(Window window, const QString &path)> hook)
{
    s_hook = std::move(hook);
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

bool FileOperations::looksLikeInsertInstruction(const StoredText &text)
{
    // A file of many megabytes is judged on the UI thread by its ends, unless blanks fill them.
    constexpr qsizetype kEnd = 4096;
    if (text.sizeHint() > 2 * kEnd) {
        const QString head = text.head(kEnd).trimmed();
        const QString tail = text.tail(kEnd).trimmed();
        if (!head.isEmpty() && !tail.isEmpty())
            return head.startsWith(QLatin1String("is a file")) && tail.endsWith(QLatin1String("The label is"));
    }
    return looksLikeInsertInstruction(text.toString());
}
