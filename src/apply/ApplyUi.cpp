#include "apply/ApplyUi.h"

void ApplyUi::showPermissionDenied(const QString &, const QString &)
{
}

void ApplyUi::showError(const QString &, const QString &)
{
}

void ApplyUi::showErrorSnackBar(const QString &, int)
{
}

void ApplyUi::markSummaryPanelUpdated()
{
}

void ApplyUi::refreshActionHistoryPanel()
{
}

QFuture<std::optional<QString>> ApplyUi::openDiffChecker(const QString &, const LocalTime &, const DiffInfo &,
                                                         const QString &)
{
    return QtFuture::makeReadyFuture(std::optional<QString>());
}

QFuture<bool> ApplyUi::confirmChangedFile(const QString &, const QString &, const QString &)
{
    return QtFuture::makeReadyFuture(false);
}
