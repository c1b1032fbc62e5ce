#pragma once

#include "send/SendActions.h"

#include <QtGlobal>
#include <functional>

// Hands a hotkey request whose material is the file saved next over to the drive watcher's side,
// which keeps the one pending request, tells its worker the timestamp and matches saved files.
class PendingShortcutHandoff
{
public:
    using Starter = std::function<void(PressedShortCutKeyPurpose purpose, qint64 timestamp)>;

    // Installed by the watcher's side; until then a request is only logged.
    static void setStarter(Starter starter);
    static void start(PressedShortCutKeyPurpose purpose, qint64 timestamp);
};

// `timestamp`: the runner's nanoseconds since the Unix epoch, unchanged.
inline void startPendingShortcutRequest(PressedShortCutKeyPurpose purpose, qint64 timestamp)
{
    PendingShortcutHandoff::start(purpose, timestamp);
}
