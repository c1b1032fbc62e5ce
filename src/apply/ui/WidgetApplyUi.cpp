#include "apply/ui/WidgetApplyUi.h"

#include "apply/ui/ActionHistoryPanel.h"
#include "apply/ui/DiffCheckerDialog.h"
#include "backup/ui/BackupDialog.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/HomeMessageDialog.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/SnackBar.h"
#include "shell/ui/SummaryPanelToggle.h"

#include <QPromise>

void WidgetApplyUi::showPermissionDenied(const QString &title, const QString &message)
{
    showHomeMessageDialog(title, message);
}

void WidgetApplyUi::showError(const QString &title, const QString &message)
{
    showHomeMessageDialog(title, message);
}

void WidgetApplyUi::showErrorSnackBar(const QString &text, int durationMs)
{
    showErrorSnackBarFor(text, durationMs);
}

void WidgetApplyUi::markSummaryPanelUpdated()
{
    ::markSummaryPanelUpdated(GlobalKeys::state<SummaryPanelToggle>(GlobalKeys::summaryToggle));
}

void WidgetApplyUi::refreshActionHistoryPanel()
{
    if (auto *panel = GlobalKeys::state<ActionHistoryPanel>(GlobalKeys::actionHistoryPanel))
        panel->refreshActionHistoryPanel();
}

QFuture<std::optional<QString>> WidgetApplyUi::openDiffChecker(const QString &filePath, const LocalTime &time,
                                                               const DiffInfo &diffInfo, const QString &confirmLabel)
{
    DiffCheckerDialog *dialog = DiffCheckerDialog::open(filePath, time, diffInfo, confirmLabel);
    if (!dialog)
        return QtFuture::makeReadyFuture(std::optional<QString>());
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QObject::connect(dialog, &DiffCheckerDialog::finished, [promise](const std::optional<DiffCheckerResult> &result) {
        promise->addResult(result ? std::optional<QString>(result->text) : std::nullopt);
        promise->finish();
    });
    return promise->future();
}

QFuture<bool> WidgetApplyUi::confirmChangedFile(const QString &title, const QString &message,
                                                const QString &confirmLabel)
{
    QWidget *host = GlobalKeys::get(GlobalKeys::homePage);
    if (!host)
        host = appNavigator();
    if (!host)
        return QtFuture::makeReadyFuture(false);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    auto answered = std::make_shared<bool>(false);
    BackupDialog *dialog =
        BackupDialog::confirm(host, title, message, confirmLabel, BackupDialog::ButtonKind::destructive,
                              [promise, answered](BackupDialog *d) {
                                  *answered = true;
                                  promise->addResult(true);
                                  promise->finish();
                                  d->close();
                              });
    dialog->setObjectName(QStringLiteral("changedFileDialog"));
    // Cancel, Escape and the window's close button all mean no.
    QObject::connect(dialog, &QObject::destroyed, [promise, answered] {
        if (*answered)
            return;
        promise->addResult(false);
        promise->finish();
    });
    return promise->future();
}
