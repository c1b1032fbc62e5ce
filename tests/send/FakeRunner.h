#pragma once

#include "send/ClipboardAccess.h"
#include "send/NativeChannel.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <optional>

class FakeClipboard : public ClipboardAccess
{
public:
    std::optional<QString> text() override { return value; }
    // While `defer` is set, reads wait in `waiting` until answered, as another program's do.
    void readText(QObject *, TextHandler then) override
    {
        if (defer)
            waiting.append(std::move(then));
        else
            then(text());
    }
    void answer()
    {
        for (const TextHandler &then : std::exchange(waiting, {}))
            then(text());
    }
    std::optional<QString> value;
    bool defer = false;
    QList<TextHandler> waiting;
};

// The runner's end of the channel: records the app's calls and answers them, or holds the answers
// back while `holdReplies` is set.
class FakeRunner
{
public:
    explicit FakeRunner(NativeChannel &channel) : m_channel(channel)
    {
        m_channel.runner().setMethodCallHandler([this](const QString &method, const QVariant &arguments,
                                                       const ChannelEndpoint::Responder &respond) {
            const QString value = arguments.toMap()
                                      .value(method == QLatin1String("restoreClipboard") ? QStringLiteral("content")
                                                                                         : QStringLiteral("shortcut"))
                                      .toString();
            calls.append({method, value});
            if (method == failingMethod)
                respond(ChannelReply::failure(QStringLiteral("fail"), QStringLiteral("refused")));
            else if (holdReplies)
                held.append(respond);
            else
                respond(ChannelReply::ok());
        });
    }
    ~FakeRunner() { m_channel.runner().setMethodCallHandler({}); }

    QStringList restores() const
    {
        QStringList contents;
        for (const auto &[method, value] : calls) {
            if (method == QLatin1String("restoreClipboard"))
                contents.append(value);
        }
        return contents;
    }

    // Calls the app side the way the runner does and keeps the reply.
    void request(const QString &method, const QVariant &arguments)
    {
        reply.reset();
        m_channel.runner().invokeMethod(method, arguments, [this](const ChannelReply &r) { reply = r; });
    }

    QList<QPair<QString, QString>> calls;
    QList<ChannelEndpoint::Responder> held;
    bool holdReplies = false;
    QString failingMethod;
    std::optional<ChannelReply> reply;

private:
    NativeChannel &m_channel;
};
