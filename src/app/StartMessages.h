#pragma once

#include "common/StoreNotices.h"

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
// From now on, the stored files the stores could not use are told as they are found: one box
// lists them (those found while it is open are added to it), each file once per run. `notices`
// outlives `parent`.
void tellStoreNotices(QWidget *parent, StoreNotices &notices);
// What the box says of one file.
QString storeNoticeText(const StoreNotice &notice);
} // namespace StartMessages
