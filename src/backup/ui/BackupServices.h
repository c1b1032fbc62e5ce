#pragma once

// Shows the snack bars of finished backups.
void installBackupServices();
