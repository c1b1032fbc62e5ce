#include "send/SendStartupServices.h"

#include "send/NativeRequestChannel.h"
#include "send/ShortcutKeySettingsStore.h"

void SendStartupServices::createChannel()
{
    NativeRequestChannel::createChannel(m_sender);
}

void SendStartupServices::loadShortcutSettings()
{
    ShortcutKeySettingsStore::loadShortcutSettings();
}
