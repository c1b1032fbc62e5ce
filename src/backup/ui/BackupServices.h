#pragma once

// Installs the backup screens at start-up: the sidebar's Backup History button, the load of the
// backup path options among the home's loads, and the snack bars of finished backups.
void installBackupServices();
