#pragma once

#include <QHash>
#include <QPair>
#include <QWidget>

class BackupStore;
class QStackedLayout;
class QToolButton;
class QVariantAnimation;

// The home sidebar's entry to the backup history. Setting it up loads the backup records; it shows
// a spinner while they load, a ring with the progress of running backups, and pulses once after
// each successful backup.
class BackupHistoryButton : public QWidget
{
    Q_OBJECT
public:
    // Shows `store`'s records and backups; the history page it opens is built on it.
    explicit BackupHistoryButton(BackupStore &store, QWidget *parent = nullptr);

    // Restarts the pulse from its beginning.
    void startBackupHistoryPulse();
    // Redraws at the current scale and theme.
    Q_INVOKABLE void rebuild();

    // The icon's scale: 1.0 at rest, up to 1.3 halfway through a pulse.
    double pulseScale() const;
    bool isPulsing() const;
    bool isShowingSpinner() const;
    // Done over total of the running backups, -1 while none reports progress.
    double backupProgress() const;
    QToolButton *button() const { return m_button; }

    void openHistoryPage();

private:
    void onProgress(const QString &zipPath, qint64 done, qint64 total);

    BackupStore &m_store;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_spinner = nullptr;
    QToolButton *m_button = nullptr;
    QVariantAnimation *m_pulseController = nullptr;
    QHash<QString, QPair<qint64, qint64>> m_progress; // zip path -> done, total
};
