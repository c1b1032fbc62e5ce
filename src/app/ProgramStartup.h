#pragma once

#include "shell/StartupServices.h"

// The start-up steps of the whole program: the native runner's channel and the shortcut keys
// (send), the version check against the web service (account).
class ContentSender;

class ProgramStartup : public StartupServices
{
public:
    // The runner's content requests go to `sender`.
    explicit ProgramStartup(ContentSender &sender) : m_sender(sender) {}

    void createChannel() override;
    void loadShortcutSettings() override;
    void checkVersion(QObject *context, std::function<void(bool needsUpdate)> done) override;

private:
    ContentSender &m_sender;
};
