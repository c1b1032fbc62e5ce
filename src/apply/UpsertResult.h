#pragma once

#include "common/FileResult.h"

#include <QString>

enum class UpsertErrorType { none, permissionDenied, other };

// The outcome of one upsertFile call.
struct UpsertResult
{
    bool success = false;
    QString error;      // the error that stopped the write, with the system's reason; "" when there was none
    QString oldContent; // the whole content before an overwrite; "" for a creation and every failure
    UpsertErrorType errorType = UpsertErrorType::none;
    bool replacedExisting = false; // the write went over a file that was there (`oldContent` is its text)
    QString reason;                // the words shown for a failure, e.g. "No space left on device"
    OsError os;                    // the system's error behind a failure; `errorType` is decided from it

    bool operator==(const UpsertResult &other) const = default;
};
