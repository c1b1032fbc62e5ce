#include "send/SendStartupServices.h"

#include "send/NativeRequestChannel.h"
#include "send/ShortcutKeySettingsStore.h"

void SendStartupServices::createChannel()
{
    NativeRequestChannel::createChannel();
}

void SendStartupServices::loadShortcutSettings()
{
    ShortcutKeySettingsStore::loadShortcutSettings();
}
