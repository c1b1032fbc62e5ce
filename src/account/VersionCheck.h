#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

// What the last successful version check said; untouched by failed checks.
struct UpdateCheckResult
{
    bool needUpdate = false;
    std::optional<QString> latestVersion;
    std::optional<QString> downloadUrl;
    std::optional<QString> updateMessage;

    // The process's one result; empty until a check succeeds.
    static std::optional<UpdateCheckResult> &current();
};

// Asks the web service whether this build must be updated. `done` gets true exactly when the
// service answered in time with HTTP 200, "status" "success" and "need_update" true; every failure
// gives false. `done` runs once, later, and only while `context` is alive.
void checkVersion(QObject *context, std::function<void(bool needsUpdate)> done);
