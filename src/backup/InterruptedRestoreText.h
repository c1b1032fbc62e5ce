#pragma once

#include "backup/RestoreSwap.h"

#include <QStringList>

namespace InterruptedRestoreText {
// What a start tells of the restores it found unfinished, one line each, in the UI language: what
// was finished, put back or left, and where each thing is.
QStringList lines(const QList<RestoreSwap::Resumed> &resumed);
} // namespace InterruptedRestoreText
