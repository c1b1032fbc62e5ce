#include "send/ui/SendServices.h"

#include "platform/ui/X11Runner.h"
#include "send/ContentSender.h"
#include "send/NativeChannel.h"
#include "send/ShortcutKeySettingsStore.h"
#include "send/ui/QtClipboardAccess.h"

void installSendServices(QObject *owner)
{
    ContentSender::install();
    ClipboardAccess::setInstance(new QtClipboardAccess);
    // The runner learns the keys no channel call carries from the loaded settings.
    new X11Runner(NativeChannel::runner(), &ShortcutKeySettingsStore::currentShortcutSettings, owner);
}
