#pragma once

#include "send/ChannelReply.h"

#include <QObject>
#include <QPointer>
#include <functional>

// One side of an in-process method channel. A call is handed to the peer's handler on a later turn
// of the event loop, and its reply comes back the same way, so neither side ever runs the other's
// code inside its own call and a side that waits for a reply keeps answering calls meanwhile.
class ChannelEndpoint : public QObject
{
    Q_OBJECT
public:
    using Responder = std::function<void(const ChannelReply &)>;
    using Handler = std::function<void(const QString &method, const QVariant &arguments, Responder respond)>;
    using ReplyCallback = std::function<void(const ChannelReply &)>;

    explicit ChannelEndpoint(QObject *parent = nullptr);

    static void connectPeers(ChannelEndpoint *a, ChannelEndpoint *b);

    // Calls arriving without a handler are answered "not implemented".
    void setMethodCallHandler(Handler handler);
    bool hasMethodCallHandler() const { return bool(m_handler); }

    // `arguments` is a QVariantMap or an invalid QVariant (no value). `onReply` runs at most once.
    void invokeMethod(const QString &method, const QVariant &arguments = {}, ReplyCallback onReply = {});

private:
    void receive(const QString &method, const QVariant &arguments, QPointer<ChannelEndpoint> caller,
                 ReplyCallback onReply);

    QPointer<ChannelEndpoint> m_peer;
    Handler m_handler;
};
