#include "send/ChannelEndpoint.h"

#include "common/LogCategories.h"

#include <memory>

namespace {
void deliverReply(const QPointer<ChannelEndpoint> &caller, const ChannelEndpoint::ReplyCallback &onReply,
                  const ChannelReply &reply)
{
    if (!caller || !onReply)
        return;
    QMetaObject::invokeMethod(
        caller.data(), [onReply, reply] { onReply(reply); }, Qt::QueuedConnection);
}
} // namespace

ChannelEndpoint::ChannelEndpoint(QObject *parent) : QObject(parent)
{
}

void ChannelEndpoint::connectPeers(ChannelEndpoint *a, ChannelEndpoint *b)
{
    a->m_peer = b;
    b->m_peer = a;
}

void ChannelEndpoint::setMethodCallHandler(Handler handler)
{
    m_handler = std::move(handler);
}

void ChannelEndpoint::invokeMethod(const QString &method, const QVariant &arguments, ReplyCallback onReply)
{
    const QPointer<ChannelEndpoint> caller(this);
    if (!m_peer) {
        deliverReply(caller, onReply, ChannelReply::missing());
        return;
    }
    const QPointer<ChannelEndpoint> peer = m_peer;
    QMetaObject::invokeMethod(
        peer.data(),
        [peer, method, arguments, caller, onReply] {
            if (peer)
                peer->receive(method, arguments, caller, onReply);
        },
        Qt::QueuedConnection);
}

void ChannelEndpoint::receive(const QString &method, const QVariant &arguments, QPointer<ChannelEndpoint> caller,
                              ReplyCallback onReply)
{
    if (!m_handler) {
        qCWarning(lcSend).noquote() << QStringLiteral("Dropped the channel call ") + method +
                                           QStringLiteral(": no handler is registered");
        deliverReply(caller, onReply, ChannelReply::missing());
        return;
    }
    // A handler may answer late, but only once.
    auto answered = std::make_shared<bool>(false);
    m_handler(method, arguments, [caller, onReply, answered](const ChannelReply &reply) {
        if (*answered)
            return;
        *answered = true;
        deliverReply(caller, onReply, reply);
    });
}
