#pragma once

#include "apply/ApplyUi.h"

// What applying answers shows, on the app's screens: dialogs and snack bars on the home page, the
// summary toggle's dot, the history panel's refresh, the Difference Checker and the question
// before a changed file is overwritten or deleted.
class WidgetApplyUi : public ApplyUi
{
public:
    void showPermissionDenied(const QString &title, const QString &message) override;
    void showError(const QString &title, const QString &message) override;
    void showErrorSnackBar(const QString &text, int durationMs) override;
    void markSummaryPanelUpdated() override;
    void refreshActionHistoryPanel() override;
    QFuture<std::optional<QString>> openDiffChecker(const QString &filePath, const LocalTime &time,
                                                    const DiffInfo &diffInfo, const QString &confirmLabel) override;
    QFuture<bool> confirmChangedFile(const QString &title, const QString &message,
                                     const QString &confirmLabel) override;
};
