#include "backup/ui/BackupServices.h"

#include "backup/BackupCreator.h"
#include "backup/ui/BackupHistoryButton.h"
#include "shell/ui/GlobalKeys.h"
#include "shell/ui/SnackBar.h"

void installBackupServices()
{
    // Connected once, here: every backup's outcome shows exactly one snack bar.
    static bool s_connected = false;
    if (s_connected)
        return;
    s_connected = true;
    BackupCreator &creator = BackupCreator::instance();
    QObject::connect(&creator, &BackupCreator::backupSucceeded, &creator, [](const QString &message) {
        showSuccessSnackBar(message);
        if (auto *button = GlobalKeys::state<BackupHistoryButton>(GlobalKeys::backupHistoryButton))
            button->startBackupHistoryPulse();
    });
    QObject::connect(&creator, &BackupCreator::backupFailed, &creator, &showErrorSnackBar);
}
