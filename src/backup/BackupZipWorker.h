#pragma once

#include <QVariantMap>
#include <functional>

// The zip worker: plain map in, plain map out, so it can run on any thread.
//
// Request: "paths" (folders and single files, absolute), "zip_path" (absolute), and optionally
// "excluded_folder", a folder that is never descended into (the backups root, so a folder that
// holds the data folder does not back up the backups themselves).
// Result: "success", "error" (null on success), "zip_path", "size", "key_id_value_original_path".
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
    static QVariantMap zipBackupPaths(const QVariantMap &request, const Progress &progress = {});
};
