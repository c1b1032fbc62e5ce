#pragma once

#include <QObject>
#include <functional>

// Work the browser start-up and the tab controls hand to other subsystems. Each is empty until the
// subsystem that owns the work installs it; an empty hook is skipped.
struct BrowserHooks
{
    // Starts watching the project folders; not waited for.
    static inline std::function<void()> startDriveWatcher;
    // Fetches the page script; must call `done` once (within 10 seconds), on the UI thread. The
    // browser's first tabs wait for it so they get the script.
    static inline std::function<void(QObject *context, std::function<void()> done)> fetchPageScript;
    // Starts the periodic page-script refresh; timers are to be parented to `owner`, which lives as
    // long as the browser area.
    static inline std::function<void(QObject *owner)> startPageScriptRefresh;
    // A tab's toolbar was set up or disposed: drop the tab from the reload commands and save them.
    static inline std::function<void(int tabId)> releaseTabFromReloadCommands;
};
