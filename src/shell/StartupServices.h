#pragma once

#include <QObject>
#include <functional>

// Start-up calls into subsystems built on top of the shell (the native runner's channel, the
// shortcut settings, the version check). The shell calls them through this interface; the
// subsystems install their implementation before the window is built.
class StartupServices
{
public:
    virtual ~StartupServices() = default;

    virtual void createChannel() {}
    virtual void loadShortcutSettings() {}
    // Reports whether an update is required; `done` runs on the UI thread, at most once, and only
    // while `context` is alive. Runs the installed version check (none: no update is required).
    virtual void checkVersion(QObject *context, std::function<void(bool needsUpdate)> done);

    // The version check is installed on its own, so it stays whichever services are installed.
    using VersionCheck = std::function<void(QObject *context, std::function<void(bool needsUpdate)> done)>;
    static void setVersionCheck(VersionCheck check);

    static StartupServices &instance();
    // Takes ownership.
    static void setInstance(StartupServices *services);
};
