#include "send/NativeRequestChannel.h"

#include "common/LogCategories.h"
#include "send/ContentSender.h"

#include <limits>
#include <optional>

namespace {
bool s_registered = false;
QString s_clipboardBackup;

const QString kArgumentError = QStringLiteral("invalid-arguments");

bool isAbsent(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The argument map; none when arguments were given but are not a map.
std::optional<QVariantMap> argumentMap(const QVariant &arguments)
{
    if (isAbsent(arguments))
        return QVariantMap();
    if (arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return arguments.toMap();
}

std::optional<qint64> readTimestamp(const QVariant &arguments)
{
    if (isAbsent(arguments) || arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariant value = arguments.toMap().value(QStringLiteral("timestamp"));
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::ULongLong:
        if (value.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            return value.toLongLong();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// "" when missing; none when present but not text.
std::optional<QString> readBackup(const QVariant &arguments)
{
    const std::optional<QVariantMap> map = argumentMap(arguments);
    if (!map)
        return std::nullopt;
    const QVariant value = map->value(QStringLiteral("backupContent"));
    if (isAbsent(value))
        return QString();
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void replyArgumentError(const ChannelEndpoint::Responder &respond, const QString &method, const QString &what)
{
    qCWarning(lcSend).noquote() << method + QStringLiteral(": ") + what;
    respond(ChannelReply::failure(kArgumentError, what));
}

void startPendingShortcutRequest(const PendingShortcutHandoff &handoff, PressedShortCutKeyPurpose purpose,
                                 qint64 timestamp)
{
    if (!handoff) {
        qCWarning(lcSend).noquote() << QStringLiteral("No drive watcher to hand the pending request to, timestamp ") +
                                           QString::number(timestamp);
        return;
    }
    handoff(purpose, timestamp);
}

// Runs a clipboard request, then gives the user's clipboard back, then answers the runner.
void runThenRestore(ChannelEndpoint &app, ContentSender &sender, void (ContentSender::*handler)(ContentSender::Done),
                    const ChannelEndpoint::Responder &respond)
{
    (sender.*handler)([&app, respond] {
        NativeRequestChannel::requestClipboardRestore(app, [respond] { respond(ChannelReply::ok()); });
    });
}
} // namespace

void NativeRequestChannel::createChannel(ChannelEndpoint &app, ContentSender &sender,
                                         PendingShortcutHandoff pendingHandoff)
{
    if (s_registered)
        return;
    // The endpoint owns the handler, so the reference it holds to itself cannot outlive it.
    app.setMethodCallHandler([&app, &sender, pendingHandoff](const QString &method, const QVariant &arguments,
                                                             const ChannelEndpoint::Responder &respond) {
        handleNativeMethodCall(app, sender, method, arguments, respond, pendingHandoff);
    });
    s_registered = true;
}

bool NativeRequestChannel::channelHandlerRegistered()
{
    return s_registered;
}

QString NativeRequestChannel::clipboardBackup()
{
    return s_clipboardBackup;
}

void NativeRequestChannel::handleNativeMethodCall(ChannelEndpoint &app, ContentSender &sender, const QString &method,
                                                  const QVariant &arguments, const ChannelEndpoint::Responder &respond,
                                                  const PendingShortcutHandoff &pendingHandoff)
{
    const bool entityRequest = method == QLatin1String("userWannaSendEntityContent") ||
                               method == QLatin1String("userWannaSendEntityPath") ||
                               method == QLatin1String("userWannaSendFolderStructure");
    const bool timedRequest = method == QLatin1String("sendSnippetsCode") || method == QLatin1String("sendAllCode") ||
                              method == QLatin1String("sendSelectedAndAllCode") ||
                              method == QLatin1String("userInputLetter");
    if (!entityRequest && !timedRequest) {
        qCWarning(lcSend).noquote() << QStringLiteral("Unknown method from the runner: ") + method;
        respond(ChannelReply::ok());
        return;
    }

    // Every argument is checked before anything changes.
    std::optional<qint64> timestamp;
    if (timedRequest) {
        timestamp = readTimestamp(arguments);
        if (!timestamp) {
            replyArgumentError(respond, method, QStringLiteral("timestamp must be an integer"));
            return;
        }
    }
    if (method == QLatin1String("userInputLetter")) {
        startPendingShortcutRequest(pendingHandoff, PressedShortCutKeyPurpose::scrollToFile, *timestamp);
        respond(ChannelReply::ok());
        return;
    }
    const std::optional<QString> backup = readBackup(arguments);
    if (!backup) {
        replyArgumentError(respond, method, QStringLiteral("backupContent must be text"));
        return;
    }
    s_clipboardBackup = *backup;

    if (method == QLatin1String("userWannaSendEntityContent")) {
        runThenRestore(app, sender, &ContentSender::handleEntityContentRequest, respond);
    } else if (method == QLatin1String("userWannaSendEntityPath")) {
        runThenRestore(app, sender, &ContentSender::handleEntityPathRequest, respond);
    } else if (method == QLatin1String("userWannaSendFolderStructure")) {
        runThenRestore(app, sender, &ContentSender::handleFolderStructureRequest, respond);
    } else if (method == QLatin1String("sendSnippetsCode")) {
        // The clipboard is given back once the selection has been read off it; the paste is not
        // waited for.
        sender.handleSnippetsRequest(
            {}, [&app, respond] { requestClipboardRestore(app, [respond] { respond(ChannelReply::ok()); }); });
    } else if (method == QLatin1String("sendAllCode")) {
        startPendingShortcutRequest(pendingHandoff, PressedShortCutKeyPurpose::all, *timestamp);
        requestClipboardRestore(app, [respond] { respond(ChannelReply::ok()); });
    } else {
        // sendSelectedAndAllCode: the selection stays on the clipboard until the saved file is sent.
        startPendingShortcutRequest(pendingHandoff, PressedShortCutKeyPurpose::selectedAndAll, *timestamp);
        respond(ChannelReply::ok());
    }
}

void NativeRequestChannel::requestClipboardRestore(ChannelEndpoint &app, std::function<void()> done)
{
    QVariantMap arguments{{QStringLiteral("content"), s_clipboardBackup}};
    app.invokeMethod(QStringLiteral("restoreClipboard"), arguments, [done](const ChannelReply &reply) {
        if (!reply.isSuccess())
            qCWarning(lcSend).noquote() << QStringLiteral("restoreClipboard failed: ") + reply.errorMessage;
        if (done)
            done();
    });
}

void NativeRequestChannel::resetForTesting()
{
    s_registered = false;
    s_clipboardBackup.clear();
}
