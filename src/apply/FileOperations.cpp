#include "apply/FileOperations.h"

#include "apply/ApplyUi.h"
#include "common/AtomicFileWriter.h"
#include "common/FileText.h"
#include "common/LogCategories.h"
#include "shell/Translate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace {

struct WriteOutcome
{
    UpsertResult result;
    bool wrote = false;
    bool created = false; // the outcome is that of a creation
};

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

WriteOutcome createNow(const QString &path, const QString &content)
{
    WriteOutcome outcome;
    outcome.created = true;
    if (path.isEmpty())
        return outcome;
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
        if (ec)
            return failed(true, QStringLiteral("Cannot create folder ") + folder,
                          {ec.value(), QFileDevice::OpenError, QString::fromLocal8Bit(ec.message().c_str())});
    }
    // Never over a file that appeared since the probe (or that the path only reaches through a
    // ".." over a folder just made): Undo would delete it as a file it created.
    const FileWriteResult written = AtomicFileWriter::write(path, content.toUtf8(), AtomicFileWriter::Mode::createNew);
    if (!written.ok)
        return failed(true, QStringLiteral("Cannot create file ") + path, written.os);
    outcome.wrote = true;
    outcome.result = UpsertResult{};
    outcome.result.success = true;
    return outcome;
}

WriteOutcome upsertNow(const QString &path, const QString &content)
{
    WriteOutcome outcome;
    if (path.isEmpty())
        return outcome;
    // The content read here is the one replaced: no other write of this file runs in between.
    const AtomicFileWriter::PathTurn turn(path);
    if (!FileOperations::entityExists(path))
        return createNow(path, content);
    if (!FileOperations::isRegularFile(path))
        return outcome;
    // Strict UTF-8: a file that is not text is never read with replacement characters (an Undo
    // would then write those back).
    const FileText::ReadResult old = FileText::readFile(path);
    if (old.missing) // vanished since the check
        return failed(false, old.error, old.error, OsError{ENOENT, QFileDevice::OpenError, old.error});
    if (!old.text)
        return outcome;
    const FileWriteResult written = AtomicFileWriter::write(path, content.toUtf8());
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
void report(ApplyUi &ui, const WriteOutcome &outcome, const QString &path, const QPointer<QObject> &context)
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
}

} // namespace

QFuture<UpsertResult> FileOperations::upsertFile(ApplyUi &ui, QObject *context, const QString &path,
                                                 const QString &content)
{
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(UpsertResult{});
    QPointer<QObject> guard(context);
    return QtConcurrent::run([path, content]() { return upsertNow(path, content); })
        .then(QCoreApplication::instance(), [&ui, path, guard](const WriteOutcome &outcome) {
            report(ui, outcome, path, guard);
            return outcome.result;
        });
}

QFuture<bool> FileOperations::recursivelyCreateFile(ApplyUi &ui, const QString &path, const QString &content,
                                                    QObject *context)
{
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(false);
    QPointer<QObject> guard(context);
    return QtConcurrent::run([path, content]() {
               const AtomicFileWriter::PathTurn turn(path);
               return createNow(path, content);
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
    return QtConcurrent::run([path]() {
        // Only a file counts: a folder "does not exist" here and is never removed.
        if (!QFileInfo(path).isFile())
            return FileOperationResult::failed(QStringLiteral("File does not exist: ") + path, path);
        const AtomicFileWriter::PathTurn turn(path);
        QFile file(path);
        OsError why;
        if (!file.remove()) {
            why = OsError::fromFile(file, errno);
            qCWarning(lcApply).noquote() << QStringLiteral("Cannot delete ") + path + QStringLiteral(": ") + why.text;
        }
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return FileOperationResult::failed(QStringLiteral("Failed to delete file: ") + path, path, why);
        return FileOperationResult::deleted(path);
    });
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
