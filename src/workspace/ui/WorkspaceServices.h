#pragma once

// Gives the projects panel its screens and hands the send side's hotkey requests that wait for a
// saved file to the drive watcher.
void installWorkspaceServices();
