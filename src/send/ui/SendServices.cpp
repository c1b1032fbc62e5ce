#include "send/ui/SendServices.h"

#include "platform/ui/X11Runner.h"
#include "send/ContentSender.h"
#include "send/NativeChannel.h"
#include "send/SendStartupServices.h"
#include "send/ShortcutKeySettingsStore.h"
#include "send/ui/QtClipboardAccess.h"
#include "shell/HomeLoaders.h"

#include <QPromise>
#include <memory>

void installSendServices(QObject *owner)
{
    StartupServices::setInstance(new SendStartupServices);
    ContentSender::install();
    ClipboardAccess::setInstance(new QtClipboardAccess);
    // The runner learns the keys no channel call carries from the loaded settings.
    new X11Runner(NativeChannel::runner(), &ShortcutKeySettingsStore::currentShortcutSettings, owner);

    HomeLoaders::set(HomeLoaders::shortcutSettings, [] {
        ShortcutKeySettingsStore::loadShortcutSettings();
        return HomeLoaders::done();
    });
    HomeLoaders::set(HomeLoaders::sendShortcutsToWindows, [] {
        auto promise = std::make_shared<QPromise<void>>();
        QFuture<void> future = promise->future();
        promise->start();
        ShortcutKeySettingsStore::sendShortcutsToWindows([promise] { promise->finish(); });
        return future;
    });
}
