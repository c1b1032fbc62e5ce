#pragma once

#include "common/FileResult.h"

#include <QList>
#include <QString>
#include <QStringList>

// One recorded folder or file of a restore: rebuilt at `staged`, then swapped in for `target`.
struct RestoreStage
{
    QString target; // the recorded folder or file, where it really is
    QString staged; // the rebuilt folder or file
    bool isFolder = false;
    bool merge = false;      // a folder that stays in place and takes the staged files one by one
    bool emptyFirst = false; // a merged folder holding the data folder: the rest of it is replaced
    bool emptied = false;    // and that has been done (so a start does not do it again)
    bool existed = false;
    QString aside;     // where the replaced folder or file goes: a Trash slot or a visible name beside it
    QString trashInfo; // the Trash's record of it, when `aside` is in the Trash
    bool swapped = false;
};

// The swap record a restore keeps in the data folder: its format, and everything a start proves
// of it before it moves anything. A record is the program's own only when every stage is what a
// restore of a stored backup makes; anything else is set aside unread.
namespace RestoreSwapRecord {

// What a start trusts a record against.
struct Known
{
    QStringList backedUp;   // the folders and files of the stored backup records
    QStringList neverMoved; // "/", the home folder, the data folder: restored by merging
    QString kept;           // the data folder: any folder holding it is merged too
};

// The folders and files of the stored backups, with the folders a restore never moves.
Known knownAtStart();
// "/", the home folder and the data folder.
QStringList neverMovedFolders();
// Whether a restore merges into `folder` rather than swapping it.
bool mergesInto(const QString &folder, const QStringList &neverMoved, const QString &kept);
// Whether `path` is the kept folder or holds it.
bool holdsKept(const QString &path, const QString &kept);

struct Read
{
    enum class Status { Proven, Damaged, Refused };
    Status status = Status::Damaged;
    QString phase;
    qint64 started = 0; // when the restore began (seconds since the epoch); 0 in older records
    QList<RestoreStage> stages;
    QString why; // for the log
};

// The swap records in the data folder, oldest name first.
QStringList files();
// A new record's path in the data folder ("" with `error` set when there is none).
QString newPath(QString *error);
FileResult save(const QString &path, const char *phase, const QList<RestoreStage> &stages, qint64 started);
// Reads a record and proves each of its stages against `known`.
Read read(const QString &path, const Known &known);
// Renames a record out of the start's way; returns where it now is.
QString setAside(const QString &path);

// Why a stage is not the program's own ("" when it is).
QString disproveStage(const RestoreStage &stage, const Known &known);

// The name a staging folder or file gets beside `target`; inside it for a merged folder.
QString stagingPath(const QString &target, bool inside);
// Whether `name` is a staging name made by `stagingPath` beside (or inside) a folder or file named `base`.
bool isStagingName(const QString &name, const QString &base, bool inside);
// A visible name beside `target` that nothing holds yet: `target` + `mark` + the time.
QString visibleBeside(const QString &target, const QString &mark);
// The mark of a replaced folder or file kept beside its place.
QString asideMark();
// The original path a ".trashinfo" names ("" when it names none).
QString trashInfoPath(const QString &info);

} // namespace RestoreSwapRecord
