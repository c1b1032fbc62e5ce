#pragma once

#include "apply/DiffInfo.h"
#include "common/LocalTime.h"

#include <QFuture>
#include <QString>
#include <optional>

// What applying answers needs from the screens. The program hands the UI's implementation to the
// code that applies answers; the default (for tests) shows nothing, opens nothing and declines
// every question.
class ApplyUi
{
public:
    virtual ~ApplyUi() = default;

    // The "Permission Denied" dialog of a failed write and the "Error" dialog of a refused
    // automatic write, both on the home page when it exists; texts are shown as given.
    virtual void showPermissionDenied(const QString &title, const QString &message);
    virtual void showError(const QString &title, const QString &message);
    virtual void showErrorSnackBar(const QString &text, int durationMs);
    // After a successful write: lights the summary toggle's dot while the history is hidden.
    virtual void markSummaryPanelUpdated();
    // After a new history entry: rebuilds the history panel when it exists.
    virtual void refreshActionHistoryPanel();
    // The Difference Checker as a page over the window; gives the rebuilt text on confirm and
    // nothing when closed any other way.
    virtual QFuture<std::optional<QString>> openDiffChecker(const QString &filePath, const LocalTime &time,
                                                            const DiffInfo &diffInfo, const QString &confirmLabel);
    // Asks before a history action overwrites or deletes a file that changed since it was recorded.
    virtual QFuture<bool> confirmChangedFile(const QString &title, const QString &message, const QString &confirmLabel);
};
