#include "backup/ui/BackupOutcomeSnackBars.h"

#include "backup/BackupCreator.h"
#include "backup/ui/BackupHistoryButton.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/SnackBar.h"

void showBackupOutcomes(BackupCreator &creator)
{
    QObject::connect(&creator, &BackupCreator::backupSucceeded, &creator, [](const QString &message) {
        showSuccessSnackBar(message);
        if (auto *button = GlobalKeys::state<BackupHistoryButton>(GlobalKeys::backupHistoryButton))
            button->startBackupHistoryPulse();
    });
    QObject::connect(&creator, &BackupCreator::backupFailed, &creator, &showErrorSnackBar);
}
