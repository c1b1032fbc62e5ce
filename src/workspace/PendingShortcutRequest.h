#pragma once

#include "send/SendActions.h"

#include <QString>
#include <optional>

// The one hotkey request that waits for the user to save a file in the editor. UI thread only.
struct PendingShortcutRequest
{
    PressedShortCutKeyPurpose purpose = PressedShortCutKeyPurpose::none;
    std::optional<qint64> timestamp; // nanoseconds since the Unix epoch, as the runner sends it
    std::optional<QString> matchedPath;

    static PendingShortcutRequest &current();
    void clear();
};

// Completes the pending request with `path` when the save was received (microseconds since the
// epoch) between 500 ms before and 2000 ms after the request; its sends go to `send`.
void matchPendingRequest(SendActions &send, const QString &path, qint64 receiptUsecs, bool underMonitoredFolder);
void runPendingRequest(SendActions &send, bool underMonitoredFolder);
