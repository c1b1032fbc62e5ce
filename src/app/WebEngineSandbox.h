#pragma once

#include <sys/types.h>
#include <unistd.h>

// Chromium will not run its page sandbox for root and ends the whole program at the first page,
// so for root the sandbox is turned off before the web engine starts; anyone else keeps it.
namespace WebEngineSandbox {
// Call before the first web engine profile exists: the engine reads the setting once, at its start.
// Says on the log why the sandbox is off.
void prepare(uid_t effectiveUid = geteuid());
} // namespace WebEngineSandbox
