#pragma once

#include <QObject>
#include <functional>

// Start-up calls into subsystems built on top of the shell (the native runner's channel, the
// shortcut settings, the version check). The program's assembly hands its implementation to the
// root view and the language page; these defaults do nothing and require no update.
class StartupServices
{
public:
    virtual ~StartupServices() = default;

    virtual void createChannel() {}
    virtual void loadShortcutSettings() {}
    // Reports whether an update is required; `done` runs on the UI thread, at most once, and only
    // while `context` is alive.
    virtual void checkVersion(QObject *context, std::function<void(bool needsUpdate)> done);
};
