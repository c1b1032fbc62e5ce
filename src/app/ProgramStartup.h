#pragma once

#include "shell/StartupServices.h"

class ChannelEndpoint;
class ContentSender;
class DriveWatcher;

// The start-up steps of the whole program: the native runner's channel (its content requests go
// to the sender, those that wait for a saved file to the drive watcher), the shortcut keys (send),
// the version check against the web service (account).
class ProgramStartup : public StartupServices
{
public:
    // `runnerChannel`: the app's end of the runner's channel.
    ProgramStartup(ChannelEndpoint &runnerChannel, ContentSender &sender, DriveWatcher &watcher)
        : m_runnerChannel(runnerChannel), m_sender(sender), m_watcher(watcher)
    {
    }

    void createChannel() override;
    void loadShortcutSettings() override;
    void checkVersion(QObject *context, std::function<void(bool needsUpdate)> done) override;

private:
    ChannelEndpoint &m_runnerChannel;
    ContentSender &m_sender;
    DriveWatcher &m_watcher;
};
