#pragma once

#include <QString>
#include <optional>

class BackupStore;

// The rules of the Delete Backup History dialog: two tabs ("Delete All", "Keep Latest"), a scope
// (collected or non-collected backups, never both), the number check and the "ok" confirmation.
// Counts are taken from the store's list whenever they are needed.
class DeleteBackupHistoryForm
{
public:
    enum Tab { DeleteAllTab = 0, KeepLatestTab = 1 };
    struct Result
    {
        bool isError = false;
        QString message; // shown untranslated: red when an error, default colours otherwise
    };

    explicit DeleteBackupHistoryForm(BackupStore &store);

    int tabIndex() const { return m_tabIndex; }
    bool isNonCollectedScope() const { return m_isNonCollectedScope; }
    std::optional<qint64> keepCount() const { return m_keepCount; }
    bool canDelete() const { return m_canDelete; }
    std::optional<QString> numberError() const { return m_numberError; }
    QString numberText() const { return m_numberText; }
    QString deleteAllConfirmText() const { return m_deleteAllConfirmText; }
    QString keepLatestConfirmText() const { return m_keepLatestConfirmText; }

    int collectedCount() const;
    int nonCollectedCount() const;
    int availableCount() const; // in the current scope
    bool hasBackups() const { return collectedCount() + nonCollectedCount() > 0; }
    // The line under "Number to keep": the number error, else "Available backups: N".
    QString numberHint() const;
    // An empty field or "ok" in any letter case is drawn as accepted.
    static bool isConfirmTextAccepted(const QString &text);

    void setTab(int index);
    void setScope(bool isNonCollectedScope);
    void setNumberText(const QString &text);
    void setDeleteAllConfirmText(const QString &text);
    void setKeepLatestConfirmText(const QString &text);

    void checkKeepNumber();
    void validateDeleteForm();
    Result runDeleteBackupHistory();

private:
    BackupStore &m_store;
    int m_tabIndex = DeleteAllTab;
    bool m_isNonCollectedScope = false;
    std::optional<qint64> m_keepCount;
    bool m_canDelete = false;
    std::optional<QString> m_numberError;
    QString m_numberText;
    QString m_deleteAllConfirmText;
    QString m_keepLatestConfirmText;
};
