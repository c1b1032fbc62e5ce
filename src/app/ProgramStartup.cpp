/*
 * Forwards each start-up step to the module that owns it, using the channel end, sender and
 * watcher given at construction.
 */
#include "app/ProgramStartup.h"

#include "account/VersionCheck.h"
#include "send/NativeRequestChannel.h"
#include "send/ShortcutKeySettingsStore.h"
#include "workspace/DriveWatcher.h"

void ProgramStartup::createChannel()
{
    // The watcher is captured by pointer, and a pressed shortcut's purpose and timestamp start a
    // pending request there.
    NativeRequestChannel::createChannel(m_runnerChannel, m_sender,
                                        [watcher = &m_watcher](PressedShortCutKeyPurpose purpose, qint64 timestamp) {
                                            watcher->startPendingShortcutRequest(purpose, timestamp);
                                        });
}

void ProgramStartup::loadShortcutSettings()
{
    ShortcutKeySettingsStore::loadShortcutSettings();
}

void ProgramStartup::checkVersion(QObject *context, std::function<void(bool)> done)
{
    ::checkVersion(context, std::move(done));
}
