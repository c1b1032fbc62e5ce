#include "send/NativeChannel.h"

namespace {
// Both live as long as the process; the runner may answer calls until the very end.
ChannelEndpoint *s_app = nullptr;
ChannelEndpoint *s_runner = nullptr;
} // namespace

void NativeChannel::ensure()
{
    if (s_app)
        return;
    s_app = new ChannelEndpoint;
    s_runner = new ChannelEndpoint;
    s_app->setObjectName(name() + QStringLiteral(".app"));
    s_runner->setObjectName(name() + QStringLiteral(".runner"));
    ChannelEndpoint::connectPeers(s_app, s_runner);
}

ChannelEndpoint &NativeChannel::app()
{
    ensure();
    return *s_app;
}

ChannelEndpoint &NativeChannel::runner()
{
    ensure();
    return *s_runner;
}
