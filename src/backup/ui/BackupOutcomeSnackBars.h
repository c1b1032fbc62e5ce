#pragma once

class BackupCreator;

// Every outcome of `creator`'s backups shows exactly one snack bar; a success also pulses the
// sidebar's Backup History button. Call once per creator.
void showBackupOutcomes(BackupCreator &creator);
