#pragma once

#include "backup/BackupEntryPaths.h"
#include "common/JsonFile.h"
#include "common/LocalTime.h"

#include <QString>
#include <QStringList>
#include <memory>

// The record of one backup, kept as "backup.json" beside its zip. Fields in file key order.
class BackupZip
{
public:
    QString user_label;
    QString file_path; // absolute path of the zip
    QString file_name; // the zip's name at creation; a rename keeps it
    LocalTime created_time;
    qint64 size = 0;
    bool is_processing = false;
    QString user_prompt;
    BackupEntryPaths key_id_value_original_path; // entry key (UUID) -> source path, in the zip's order
    QStringList allowed_folders;
    QStringList allowed_files;
    bool collected = false;

    OrderedJson toJson() const;
    // Rejects a record without "file_path" or "file_name", or with a value of the wrong type.
    static bool fromJson(const OrderedJson &json, BackupZip *out, QString *error);

    // In the non-collected scope are the records that are not collected, and the other way round.
    static bool isInBackupScope(const BackupZip &record, bool isNonCollectedScope);
    // Negative when `a` is newer than `b`, so sorting puts the newest first.
    static int compareBackupsNewestFirst(const BackupZip &a, const BackupZip &b);
};

// Screens and operations share record objects, as the history list does.
using BackupZipPtr = std::shared_ptr<BackupZip>;
