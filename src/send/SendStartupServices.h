#pragma once

#include "shell/StartupServices.h"

// The send side's start-up steps: the runner's channel, then the shortcut keys.
class SendStartupServices : public StartupServices
{
public:
    void createChannel() override;
    void loadShortcutSettings() override;
};
