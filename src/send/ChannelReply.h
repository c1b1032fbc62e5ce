#pragma once

#include <QString>
#include <QVariant>

// The one answer every channel call gets: success with a value, an error, or "no such method".
struct ChannelReply
{
    enum class Kind { success, error, notImplemented };

    Kind kind = Kind::success;
    QVariant value;
    QString errorCode;
    QString errorMessage;

    static ChannelReply ok(const QVariant &value = {}) { return {Kind::success, value, {}, {}}; }
    static ChannelReply failure(const QString &code, const QString &message)
    {
        return {Kind::error, {}, code, message};
    }
    static ChannelReply missing() { return {Kind::notImplemented, {}, {}, {}}; }

    bool isSuccess() const { return kind == Kind::success; }
};
