#pragma once

// Puts the projects panel into the home layout and hands the send side's hotkey requests that
// wait for a saved file to the drive watcher.
void installWorkspaceServices();
