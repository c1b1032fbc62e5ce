#include "apply/FileOperations.h"

#include "apply/ApplyUi.h"
#include "common/DebugLog.h"
#include "send/FileText.h"
#include "shell/Translate.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent>
#include <filesystem>
#include <system_error>

namespace {

struct WriteOutcome
{
    UpsertResult result;
    bool wrote = false;
    bool created = false; // the outcome is that of a creation
    QString dialogError;  // what the permission dialog would show
};

QString createError(const QString &path, const QString &content)
{
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(folder).toStdString()), ec);
        if (ec)
            return QStringLiteral("Cannot create folder ") + folder + QStringLiteral(": ") +
                   QString::fromLocal8Bit(ec.message().c_str());
    }
    // Exclusive: a file that appeared since the probe (or that the path only reaches through a
    // ".." over a folder just made) is never overwritten by a "creation" that Undo would delete.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QStringLiteral("Cannot create file ") + path + QStringLiteral(": ") + file.errorString();
    const QByteArray bytes = content.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return QStringLiteral("Cannot write file ") + path + QStringLiteral(": ") + file.errorString();
    return {};
}

WriteOutcome createNow(const QString &path, const QString &content)
{
    WriteOutcome outcome;
    outcome.created = true;
    if (path.isEmpty())
        return outcome;
    const QString error = createError(path, content);
    if (!error.isEmpty()) {
        debugLog(error);
        outcome.result = {false, error, QString(), UpsertErrorType::other};
        outcome.dialogError = error;
        return outcome;
    }
    outcome.wrote = true;
    outcome.result = {true, QString(), QString(), UpsertErrorType::none};
    return outcome;
}

WriteOutcome upsertNow(const QString &path, const QString &content)
{
    WriteOutcome outcome;
    if (path.isEmpty())
        return outcome;
    if (!FileOperations::entityExists(path)) {
        outcome = createNow(path, content);
        // A failed creation reports no error text; its own dialog has already said why.
        if (!outcome.result.success)
            outcome.result.error.clear();
        return outcome;
    }
    if (!FileOperations::isRegularFile(path))
        return outcome;
    // Strict UTF-8: a file that is not text is never read with replacement characters (an Undo
    // would then write those back).
    const FileText::ReadResult old = FileText::readFile(path);
    QString error;
    if (old.missing) {
        error = old.error; // vanished since the check
    } else if (!old.text) {
        return outcome;
    } else {
        QFile file(path);
        const QByteArray bytes = content.toUtf8();
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            error = QStringLiteral("Cannot open file ") + path + QStringLiteral(" for writing: ") + file.errorString();
        else if (file.write(bytes) != bytes.size() || !file.flush())
            error = QStringLiteral("Cannot write file ") + path + QStringLiteral(": ") + file.errorString();
    }
    if (!error.isEmpty()) {
        debugLog(error);
        const auto type =
            FileOperations::isPermissionError(error) ? UpsertErrorType::permissionDenied : UpsertErrorType::other;
        outcome.result = {false, error, QString(), type};
        outcome.dialogError = error;
        return outcome;
    }
    outcome.wrote = true;
    outcome.result = {true, QString(), *old.text, UpsertErrorType::none};
    return outcome;
}

// Back on the UI thread: the summary dot after a write, the dialog after a permission failure.
void report(const WriteOutcome &outcome, const QString &path, const QPointer<QObject> &context)
{
    if (outcome.wrote)
        ApplyUi::instance().markSummaryPanelUpdated();
    const QString &error = outcome.dialogError;
    if (!outcome.wrote && FileOperations::isPermissionError(error) && context) {
        const QString message = outcome.created ? QStringLiteral("Cannot create the file at %v: %e")
                                                : QStringLiteral("Cannot update the file at %v: %e");
        ApplyUi::instance().showPermissionDenied(
            translate(QStringLiteral("Permission Denied")),
            translateWith(message, {{QStringLiteral("%v"), path}, {QStringLiteral("%e"), error}}));
    }
}

} // namespace

QFuture<UpsertResult> FileOperations::upsertFile(QObject *context, const QString &path, const QString &content)
{
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(UpsertResult{});
    QPointer<QObject> guard(context);
    return QtConcurrent::run([path, content]() { return upsertNow(path, content); })
        .then(QCoreApplication::instance(), [path, guard](const WriteOutcome &outcome) {
            report(outcome, path, guard);
            return outcome.result;
        });
}

QFuture<bool> FileOperations::recursivelyCreateFile(const QString &path, const QString &content, QObject *context)
{
    if (path.isEmpty())
        return QtFuture::makeReadyFuture(false);
    QPointer<QObject> guard(context);
    return QtConcurrent::run([path, content]() { return createNow(path, content); })
        .then(QCoreApplication::instance(), [path, guard](const WriteOutcome &outcome) {
            report(outcome, path, guard);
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
        QFile file(path);
        if (!file.remove())
            debugLog(QStringLiteral("Cannot delete ") + path + QStringLiteral(": ") + file.errorString());
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            return FileOperationResult::failed(QStringLiteral("Failed to delete file: ") + path, path);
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

bool FileOperations::isPermissionError(const QString &error)
{
    const QString text = error.toLower();
    return text.contains(QLatin1String("permission")) || text.contains(QLatin1String("access denied")) ||
           text.contains(QLatin1String("access is denied")) || text.contains(QLatin1String("errno = 13"));
}

bool FileOperations::looksLikeInsertInstruction(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(QLatin1String("is a file")) && trimmed.endsWith(QLatin1String("The label is"));
}
