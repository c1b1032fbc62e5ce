#pragma once

#include "send/ChannelEndpoint.h"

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
    // Registers the request handler once per process; the content requests go to `sender`, which
    // must live as long as the channel.
    static void createChannel(ContentSender &sender);
    static bool channelHandlerRegistered();

    // The backup of the latest request that carried one; every restore sends the value current
    // at that moment.
    static QString clipboardBackup();

    static void handleNativeMethodCall(ContentSender &sender, const QString &method, const QVariant &arguments,
                                       const ChannelEndpoint::Responder &respond);

    // Asks the runner to put `clipboardBackup` back; `done` runs once the runner has answered.
    static void requestClipboardRestore(std::function<void()> done = {});

    static void resetForTesting();
};
