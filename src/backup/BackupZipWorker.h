#pragma once

#include "backup/BackupEntryPaths.h"
#include "common/FileResult.h"

#include <QStringList>
#include <functional>

struct BackupZipRequest
{
    QStringList paths; // folders and single files, absolute
    QString zipPath;   // absolute
    // Never descended into (the backups root, so a folder that holds the data folder does not back
    // up the backups themselves); "" for none.
    QString excludedFolder;
};

struct BackupZipResult : FileResult
{
    QString zipPath;
    qint64 size = 0;                             // of the finished archive; 0 on failure
    BackupEntryPaths key_id_value_original_path; // entry key -> the absolute path read, in entry order
};

// The zip worker: plain values in and out, so it can run on any thread.
//
// Entries are named by the path relative to the listed folder (the base name for a single file),
// "_" and a fresh UUID; the map pairs each UUID with the absolute path read. Hidden files are
// included; a link inside a listed folder is stored as the link (never followed), and every entry
// keeps its file's mode. Entries are deflated on a thread pool and written in listing order. The
// archive is written to a temporary file and put in place only when complete.
class BackupZipWorker
{
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;
    static BackupZipResult zipBackupPaths(const BackupZipRequest &request, const Progress &progress = {});
};
