#include "app/ProgramStartup.h"

#include "account/VersionCheck.h"
#include "send/NativeRequestChannel.h"
#include "send/ShortcutKeySettingsStore.h"

void ProgramStartup::createChannel()
{
    NativeRequestChannel::createChannel(m_sender);
}

void ProgramStartup::loadShortcutSettings()
{
    ShortcutKeySettingsStore::loadShortcutSettings();
}

void ProgramStartup::checkVersion(QObject *context, std::function<void(bool)> done)
{
    ::checkVersion(context, std::move(done));
}
