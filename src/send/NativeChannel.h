#pragma once

#include "send/ChannelEndpoint.h"

#include <QString>

// The method channel between the app and the native window runner: two connected endpoints in
// this process, one for each side.
class NativeChannel
{
public:
    static QString name() { return QStringLiteral("window_vantrel_channel"); }

    static ChannelEndpoint &app();
    static ChannelEndpoint &runner();

private:
    static void ensure();
};
