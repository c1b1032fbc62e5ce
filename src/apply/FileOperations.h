#pragma once

#include "apply/FileOperationResult.h"
#include "apply/UpsertResult.h"

#include <QFuture>
#include <QObject>
#include <functional>

// The file operations through which answers change the user's files. Paths are probed and
// written exactly as given (a normalised form is only ever a comparison key); every write goes
// through AtomicFileWriter, so a failure leaves the file as it was. Disk work runs in a worker;
// results arrive on the UI thread. A write is judged again when it is due: the path must still
// lead where it led when it was handed over (just after the caller judged it), never into the data
// folder, and no link planted since is followed. None of them throws: failures are logged and reported in the
// result with the system's error, and a permission failure (told by errno, whatever the locale's
// words) shows the "Permission Denied" dialog while `context` (the screen that asked) still exists.
// `ui` shows what a write leads to and must outlive the work.
class ApplyUi;

class FileOperations
{
public:
    static QFuture<UpsertResult> upsertFile(ApplyUi &ui, QObject *context, const QString &path, const QString &content);
    static QFuture<bool> recursivelyCreateFile(ApplyUi &ui, const QString &path, const QString &content,
                                               QObject *context);
    static QFuture<FileOperationResult> deleteFile(const QString &path);

    // Runs in the worker between the caller's judgement and the write (a test swaps links there).
    static void setBeforeWriteForTesting(std::function<void(const QString &path)> hook);

    // Something exists at the path (links followed).
    static bool entityExists(const QString &path);
    static bool isRegularFile(const QString &path);
    // Guards against writing our own file instruction into a file.
    static bool looksLikeInsertInstruction(const QString &text);
};
