#pragma once

#include "send/ChannelEndpoint.h"

#include <QString>

// The method channel between the app and the native window runner: two connected endpoints in
// this process, one for each side. The program owns one for its whole life, so the runner may
// answer calls until the very end; a test builds its own.
class NativeChannel
{
public:
    NativeChannel()
    {
        m_app.setObjectName(name() + QStringLiteral(".app"));
        m_runner.setObjectName(name() + QStringLiteral(".runner"));
        ChannelEndpoint::connectPeers(&m_app, &m_runner);
    }
    NativeChannel(const NativeChannel &) = delete;
    NativeChannel &operator=(const NativeChannel &) = delete;

    static QString name() { return QStringLiteral("window_vantrel_channel"); }

    ChannelEndpoint &app() { return m_app; }
    ChannelEndpoint &runner() { return m_runner; }

private:
    ChannelEndpoint m_app;
    ChannelEndpoint m_runner;
};
