#pragma once

#include "send/SendActions.h"

#include <QtGlobal>
#include <functional>

// Hands a hotkey request whose material is the file saved next over to the drive watcher's side,
// which keeps the one pending request, tells its worker the timestamp and matches saved files.
// `timestamp`: the runner's nanoseconds since the Unix epoch, unchanged.
using PendingShortcutHandoff = std::function<void(PressedShortCutKeyPurpose purpose, qint64 timestamp)>;
