#pragma once

#include "shell/StartupServices.h"

class DriveWatcher;

// The start-up steps of the whole program: the native runner's channel, whose requests that wait
// for a saved file go to the drive watcher, the shortcut keys (send), the version check against
// the web service (account).
class ProgramStartup : public StartupServices
{
public:
    explicit ProgramStartup(DriveWatcher &watcher) : m_watcher(watcher) {}

    void createChannel() override;
    void loadShortcutSettings() override;
    void checkVersion(QObject *context, std::function<void(bool needsUpdate)> done) override;

private:
    DriveWatcher &m_watcher;
};
