#pragma once

#include "shell/StartupServices.h"

class ContentSender;

// The send side's start-up steps: the runner's channel, then the shortcut keys.
class SendStartupServices : public StartupServices
{
public:
    // The runner's content requests go to `sender`.
    explicit SendStartupServices(ContentSender &sender) : m_sender(sender) {}

    void createChannel() override;
    void loadShortcutSettings() override;

private:
    ContentSender &m_sender;
};
