#include "backup/DeleteBackupHistoryForm.h"

#include "backup/BackupStore.h"

DeleteBackupHistoryForm::DeleteBackupHistoryForm(BackupStore &store) : m_store(store)
{
    m_isNonCollectedScope = collectedCount() == 0 && nonCollectedCount() > 0;
}

int DeleteBackupHistoryForm::collectedCount() const
{
    int count = 0;
    for (const BackupZipPtr &record : m_store.backupList())
        count += record->collected ? 1 : 0;
    return count;
}

int DeleteBackupHistoryForm::nonCollectedCount() const
{
    return int(m_store.backupList().size()) - collectedCount();
}

int DeleteBackupHistoryForm::availableCount() const
{
    return m_isNonCollectedScope ? nonCollectedCount() : collectedCount();
}

QString DeleteBackupHistoryForm::numberHint() const
{
    return m_numberError ? *m_numberError : QStringLiteral("Available backups: ") + QString::number(availableCount());
}

bool DeleteBackupHistoryForm::isConfirmTextAccepted(const QString &text)
{
    return text.isEmpty() || text.toLower() == QLatin1String("ok");
}

void DeleteBackupHistoryForm::setTab(int index)
{
    m_tabIndex = index;
    m_numberText.clear();
    m_deleteAllConfirmText.clear();
    m_keepLatestConfirmText.clear();
    m_numberError.reset();
    m_keepCount.reset();
    m_canDelete = false;
}

void DeleteBackupHistoryForm::setScope(bool isNonCollectedScope)
{
    m_isNonCollectedScope = isNonCollectedScope;
    if (m_tabIndex == DeleteAllTab) {
        m_deleteAllConfirmText.clear();
    } else {
        m_numberText.clear();
        m_keepLatestConfirmText.clear();
        m_numberError.reset();
        m_keepCount.reset();
    }
    validateDeleteForm();
}

void DeleteBackupHistoryForm::setNumberText(const QString &text)
{
    m_numberText = text;
    checkKeepNumber();
    validateDeleteForm();
}

void DeleteBackupHistoryForm::setDeleteAllConfirmText(const QString &text)
{
    m_deleteAllConfirmText = text;
    validateDeleteForm();
}

void DeleteBackupHistoryForm::setKeepLatestConfirmText(const QString &text)
{
    m_keepLatestConfirmText = text;
    validateDeleteForm();
}

void DeleteBackupHistoryForm::checkKeepNumber()
{
    m_keepCount.reset();
    if (m_numberText.isEmpty()) {
        m_numberError = QStringLiteral("Please enter a number");
        return;
    }
    bool ok = false;
    const qint64 number = m_numberText.toLongLong(&ok);
    if (!ok) {
        m_numberError = QStringLiteral("Invalid number");
    } else if (number <= 0) {
        m_numberError = QStringLiteral("Number must be larger than 0");
    } else if (number > availableCount()) {
        m_numberError = QStringLiteral("Exceeds available: ") + QString::number(availableCount());
    } else {
        m_numberError.reset();
        m_keepCount = number;
    }
}

void DeleteBackupHistoryForm::validateDeleteForm()
{
    bool confirmed = false;
    if (m_tabIndex == DeleteAllTab)
        confirmed = m_deleteAllConfirmText.toLower() == QLatin1String("ok");
    else
        confirmed = m_keepLatestConfirmText.toLower() == QLatin1String("ok") && !m_numberError && m_keepCount;
    m_canDelete = confirmed && hasBackups();
}

DeleteBackupHistoryForm::Result DeleteBackupHistoryForm::runDeleteBackupHistory()
{
    const QString scope = m_isNonCollectedScope ? QStringLiteral("non-collected") : QStringLiteral("collected");
    QString error;
    QString success;
    if (m_tabIndex == DeleteAllTab) {
        error = m_store.deleteBackupsInScope(m_isNonCollectedScope);
        success = QStringLiteral("Deleted all ") + scope + QStringLiteral(" items");
    } else {
        const qint64 keep = m_keepCount.value_or(0);
        error = m_store.keepLatestBackupsInScope(m_isNonCollectedScope, keep);
        success = QStringLiteral("Kept latest ") + QString::number(keep) + QLatin1Char(' ') + scope +
                  QStringLiteral(" items and deleted others");
    }
    return error.isEmpty() ? Result{false, success} : Result{true, error};
}
