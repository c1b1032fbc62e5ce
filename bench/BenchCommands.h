#pragma once

#include "Args.h"

// The subcommands; each prints its readable lines and JSON line and returns the exit code.
namespace BenchCommands {
int folderContents(Args &args);
int folderStructure(Args &args);
int diff(Args &args);
int backup(Args &args);
int restore(Args &args);
int backupRestore(Args &args);
int history(Args &args);
// One reading of a history file in a process of its own, for `history`.
int historyPhase(Args &args);
int uiProbe(Args &args);
int generate(Args &args);
int windowPing(Args &args);
} // namespace BenchCommands
