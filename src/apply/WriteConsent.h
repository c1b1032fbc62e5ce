#pragma once

#include "common/WriteScope.h"

#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

class ApplyUi;

// Whether a write the user asked for may go to a path that a page or an answer named (the page's
// Save button, the history's cards, the Difference Checker). A path that may never be written
// (not plain absolute, into the data folder, through a broken link) is refused with its reason in
// the error snack bar; a path outside the active workspace's project folders is asked about.
class WriteConsent
{
public:
    enum class Intent { write, remove };

    // What the write may reach when it may go ahead, none when not; `ui` must outlive the question.
    // Inside the projects that is the projects; after a yes to a path outside them, the place the
    // path led to when the user was asked.
    static QFuture<std::optional<WriteScope>> judge(ApplyUi &ui, const QString &path, Intent intent = Intent::write);
    // The refusal part alone: shows why and gives false for a path that may never be written.
    static bool mayEverWrite(ApplyUi &ui, const QString &path);
    // Of many paths, the ones that may never be written, shown in one snack bar (one line per
    // reason): a bar replaces the one before, so one per path would show only the last.
    static QStringList refuseUnwritable(ApplyUi &ui, const QStringList &paths);
    // A path judged elsewhere (off the UI thread) that may never be written, and why.
    struct Refusal
    {
        QString path;
        PathGuard::Verdict verdict = PathGuard::Verdict::allowed;
    };
    // Tells refusals judged elsewhere as refuseUnwritable does.
    static void tellUnwritable(ApplyUi &ui, const QList<Refusal> &refused);
    // One question for all of `paths` (outside the projects), `removals` of which are deleted:
    // one path is named, more are counted and their folders named.
    static QFuture<bool> askOutsideProjects(ApplyUi &ui, const QStringList &paths, qsizetype removals);
    // Shows why `path` is not written; `reason` is English, untranslated.
    static void showRefusal(ApplyUi &ui, const QString &path, const QString &reason);

    // True when the path lies in one of the active workspace's project folders.
    static bool isInsideProjects(const QString &path);
};
