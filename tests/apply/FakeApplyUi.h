#pragma once

#include "apply/ApplyUi.h"

#include <QList>
#include <QPromise>
#include <QStringList>
#include <functional>

// Records what the core asks of the screens and answers its questions as the test says.
class FakeApplyUi : public ApplyUi
{
public:
    struct Dialog
    {
        QString kind, title, message;
    };
    struct DiffCheckerCall
    {
        QString filePath, confirmLabel;
        DiffInfo diffInfo;
    };

    QList<Dialog> dialogs;
    QStringList snackBars;
    int summaryMarks = 0;
    int refreshes = 0;
    QList<DiffCheckerCall> diffCheckers;
    std::optional<QString> diffCheckerResult; // what the Difference Checker closes with
    QStringList questions;
    bool confirmAnswer = false;

    void showPermissionDenied(const QString &title, const QString &message) override
    {
        dialogs.append({QStringLiteral("permission"), title, message});
    }
    void showError(const QString &title, const QString &message) override
    {
        dialogs.append({QStringLiteral("error"), title, message});
    }
    void showErrorSnackBar(const QString &text, int) override { snackBars.append(text); }
    void markSummaryPanelUpdated() override { ++summaryMarks; }
    void refreshActionHistoryPanel() override { ++refreshes; }
    QFuture<std::optional<QString>> openDiffChecker(const QString &filePath, const LocalTime &,
                                                    const DiffInfo &diffInfo, const QString &confirmLabel) override
    {
        diffCheckers.append({filePath, confirmLabel, diffInfo});
        return QtFuture::makeReadyFuture(diffCheckerResult);
    }
    QFuture<bool> confirmChangedFile(const QString &, const QString &message, const QString &) override
    {
        questions.append(message);
        return QtFuture::makeReadyFuture(confirmAnswer);
    }
};
