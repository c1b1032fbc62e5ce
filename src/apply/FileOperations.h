#pragma once

#include "apply/FileOperationResult.h"
#include "apply/StoredText.h"
#include "apply/UpsertResult.h"
#include "common/WriteScope.h"

#include <QFuture>
#include <QObject>
#include <functional>
#include <optional>

// The file operations through which answers change the user's files. Paths are probed and
// written exactly as given (a normalised form is only ever a comparison key); every write goes
// through AtomicFileWriter, so a failure leaves the file as it was. Disk work runs in a worker;
// results arrive on the UI thread. Each write carries what the user allowed (`scope`, fixed when
// the permission was decided) and is judged against it where it lands: in the worker, under the
// path's turn, on the path as it resolves then; the writer then walks there following no link. A
// path that no longer leads inside the scope is refused ("the path changed after it was checked").
// None of them throws: failures are logged and reported in the result with the system's error, and
// a permission failure (told by errno, whatever the locale's words) shows the "Permission Denied"
// dialog while `context` (the screen that asked) still exists. `ui` shows what a write leads to
// and must outlive the work.
class ApplyUi;

class FileOperations
{
public:
    // `recordedOld`, when given, is what the caller expects the file to hold: when it does, the
    // result's old content is that text itself, and the file is not decoded a second time.
    static QFuture<UpsertResult> upsertFile(ApplyUi &ui, QObject *context, const QString &path, const QString &content,
                                            const WriteScope &scope,
                                            const std::optional<QString> &recordedOld = std::nullopt);
    static QFuture<bool> recursivelyCreateFile(ApplyUi &ui, const QString &path, const QString &content,
                                               QObject *context, const WriteScope &scope);
    static QFuture<FileOperationResult> deleteFile(const QString &path, const WriteScope &scope);

    // Where a test plants links: when a write is handed over (on the UI thread, after its
    // permission was decided), and in the worker under the path's turn, before and after the path
    // is judged again.
    enum class Window { handedOver, beforeJudge, afterJudge };
    static void setHookForTesting(std::function<void(Window window, const QString &path)> hook);

    // Something exists at the path (links followed).
    static bool entityExists(const QString &path);
    static bool isRegularFile(const QString &path);
    // Guards against writing our own file instruction into a file.
    static bool looksLikeInsertInstruction(const QString &text);
    // The same for a recorded text: only its ends are decoded.
    static bool looksLikeInsertInstruction(const StoredText &text);
};
