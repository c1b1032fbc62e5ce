#pragma once

#include <QMessageBox>
#include <QString>

// Messages the program gives about its start, before its stores are loaded: in the language the
// user chose last time (read from the preferences file as it stands), as plain text, without
// waiting (they open and close on their own).
namespace StartMessages {
// Another process runs the data folder and did not answer.
QMessageBox *openAlreadyRunning(QWidget *parent = nullptr);
// No lock on the data folder could be had for `reason` and no running program answered: this one
// goes on, but a second one on the same folder would overwrite its changes.
QMessageBox *openRunningWithoutLock(const QString &reason, QWidget *parent = nullptr);
} // namespace StartMessages
