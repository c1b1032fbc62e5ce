#pragma once

#include "send/ChannelEndpoint.h"
#include "send/PendingShortcutHandoff.h"

#include <QString>
#include <QVariant>
#include <functional>

class ContentSender;

// The app's side of the native runner's channel: the runner's requests, and the clipboard
// hand-over (the text the runner put aside arrives as `backupContent` and goes back through
// `restoreClipboard`).
class NativeRequestChannel
{
public:
    // Registers the request handler on `app`, the app's end of the runner's channel, once per
    // process; the content requests go to `sender`, which must live as long as the channel, and
    // requests that wait for a saved file go to `pendingHandoff` (none: they are only logged).
    static void createChannel(ChannelEndpoint &app, ContentSender &sender, PendingShortcutHandoff pendingHandoff);
    static bool channelHandlerRegistered();

    // The backup of the latest request that carried one; every restore sends the value current
    // at that moment.
    static QString clipboardBackup();

    static void handleNativeMethodCall(ChannelEndpoint &app, ContentSender &sender, const QString &method,
                                       const QVariant &arguments, const ChannelEndpoint::Responder &respond,
                                       const PendingShortcutHandoff &pendingHandoff);

    // Asks the runner, through `app`, to put `clipboardBackup` back; `done` runs once the runner
    // has answered.
    static void requestClipboardRestore(ChannelEndpoint &app, std::function<void()> done = {});

    static void resetForTesting();
};
