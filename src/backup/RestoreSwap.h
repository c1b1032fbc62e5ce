#pragma once

#include "backup/RestoreSwapRecord.h"
#include "common/FileResult.h"

#include <QList>
#include <QString>
#include <QStringList>

// The swap of a restore, recorded in the data folder while it may leave anything behind: from
// before the first staging folder is made (so a killed run's staging folders are known) and, once
// every staged copy is complete, with where each replaced folder or file goes, before the first
// rename. The next start finishes a swap it finds recorded, or puts it back where it cannot.
class RestoreSwap
{
public:
    explicit RestoreSwap(const QString &keptFolder = {});

    QList<RestoreStage> stages;

    // Records the staging folders and files before any is made.
    FileResult recordStaging();
    // Swaps every staged folder and file in. The replaced ones go to the Trash or, where there is
    // none, beside themselves under a visible name; when one cannot be swapped, those swapped before
    // are put back and nothing has changed. Folders that stay in place take their files last, one
    // by one: when one of those fails, what was replaced already stays replaced (see `replaced`)
    // and the rest of its restored copy is kept under a visible name (see `restoredCopies`).
    FileResult swapIn();
    // After a failure: removes what was staged, and the record once nothing depends on it.
    void discardStaging();
    // After a swap: removes what is left of the staging and the record.
    void finish();
    // The replaced folders and files that are kept beside their place (there was no Trash).
    QStringList keptBeside() const;
    // The replaced folders and files that went to a Trash.
    QStringList inTrash() const;
    // After a failed swap: the folders and files it had replaced already, and where the rest of a
    // restored copy that could not be moved in is kept.
    QStringList replaced() const;
    QStringList restoredCopies() const { return m_restoredCopies; }

    // What a start found of a restore that did not end.
    struct Resumed
    {
        QString record;        // the swap record; where it was set aside when `setAside`
        bool setAside = false; // not proven the program's own (or damaged): nothing was moved
        bool damaged = false;  // could not be read at all
        QStringList targets;
        bool completed = false; // finished, or put back where it could not be
        QStringList keptBeside;
        QStringList inTrash;
        QStringList restoredBeside; // restored copies that could not take their place, kept beside it
        QStringList leftInPlace;    // for each: the place, when later work holds it and was left as it is
        QStringList errors;         // why a stage could not be finished
        QStringList replaced;       // and the files it had replaced in a folder that stays in place
        QStringList missing;        // of a damaged record: backed-up folders and files that are missing
        QStringList foundBeside;    // and the staging and kept trees beside them
    };
    // Acts on every swap record left in the data folder by a run that did not end, once each
    // stage is proven to be the program's own against `known`.
    static QList<Resumed> resumeLeftSwaps(const RestoreSwapRecord::Known &known);
    // The same against the stored backups, read only when there is a record.
    static QList<Resumed> resumeLeftSwaps();
    // Removes the staging folders and files beside (and, for folders, inside) `places` that carry
    // the restore's name, that no swap record names and that are older than this run (so never
    // the staging of a restore running now).
    static void removeLeftoverStaging(const QStringList &places);

    // Creates `folder` inside `inside`, refusing a link that leads out of it.
    static bool makeFolderInside(const QString &folder, const QString &inside, FileResult *error);

    // Tests stop the process here, between moving the old folder away and renaming the new one in.
    static void (*s_betweenRenames)();
    // And here, with a Trash slot reserved for what is replaced and nothing moved into it yet.
    static void (*s_beforeMovingAside)();

private:
    FileResult saveRecord(const char *phase);
    bool resume(Resumed *resumed);
    void releaseTrashSlots();
    bool mergeStage(RestoreStage &stage, FileResult *error);
    QString keepRestoredCopy(const RestoreStage &stage);
    void removeOrphanTrashRecords() const;

    QString m_kept;
    QString m_recordPath;
    qint64 m_started = 0;
    bool m_recordNeeded = false;  // a swap that could not be put back is left to the next start
    QStringList m_keptInside;     // entries a merged folder replaced, kept beside themselves
    QStringList m_trashedInside;  // entries a merged folder replaced, in a Trash
    QStringList m_replacedInside; // the places of those entries
    QStringList m_restoredCopies; // restored copies that could not be moved in, kept under a visible name
};
