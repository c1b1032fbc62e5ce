#include "browser/PageScript.h"

#include "account/CryptoService.h"
#include "account/SessionStore.h"
#include "common/ContextGuard.h"
#include "common/LogCategories.h"
#include "common/WebServiceClient.h"

#include <QTimer>

namespace {
QString &genericJSValue()
{
    static QString s_genericJS;
    return s_genericJS;
}

constexpr const char *kRefreshTimerName = "_jsRefreshTimer";

// The script in a reply, or nothing with the line to log (empty when nothing is logged).
std::optional<QString> scriptOf(const WebServiceReply &reply, QString *logLine)
{
    auto error = [logLine](const QString &text) -> std::optional<QString> {
        *logLine = QStringLiteral("_fetchGenericJS error: ") + text;
        return std::nullopt;
    };
    if (!reply.hasHttpReply())
        return error(reply.errorText);
    if (reply.httpStatus != 200) {
        *logLine = QStringLiteral("_fetchGenericJS: unexpected status ") + QString::number(reply.httpStatus);
        return std::nullopt;
    }
    if (!reply.object)
        return error(QStringLiteral("the reply is not a JSON object"));
    const auto payload = reply.object->find("payload");
    if (payload == reply.object->end() || payload->is_null() ||
        (payload->is_string() && payload->get<std::string>().empty())) {
        *logLine = QStringLiteral("_fetchGenericJS: missing payload");
        return std::nullopt;
    }
    if (!payload->is_string())
        return error(QStringLiteral("payload is not a text"));
    QString decryptError;
    const std::optional<OrderedJson> inner =
        CryptoService::decryptPayload(qstr(payload->get<std::string>()), &decryptError);
    if (!inner)
        return error(decryptError);
    const auto status = inner->find("status");
    if (status == inner->end() || !status->is_string() || status->get<std::string>() != "success") {
        *logLine = QStringLiteral("_fetchGenericJS: decrypted status not success");
        return std::nullopt;
    }
    const auto code = inner->find("code");
    if (code == inner->end() || code->is_null())
        return QString();
    if (!code->is_string())
        return error(QStringLiteral("code is not a text"));
    return qstr(code->get<std::string>());
}
} // namespace

QString PageScript::genericJS()
{
    return genericJSValue();
}

void PageScript::setGenericJSForTesting(const QString &script)
{
    genericJSValue() = script;
}

void PageScript::_fetchGenericJS(QObject *context, std::function<void()> done)
{
    auto finish = whileAlive(context, [done] {
        if (done)
            done();
    });
    const QString jwt = currentSession().jwt.value_or(QString());
    if (jwt.isEmpty()) {
        qCDebug(lcBrowser).noquote() << QStringLiteral("_fetchGenericJS: no JWT, skipping");
        QTimer::singleShot(0, finish);
        return;
    }
    // The script is process-wide, so the reply is taken even when `context` has gone meanwhile.
    WebServiceClient::get(QStringLiteral("/api/get-platform-js"), jwt, nullptr, [finish](const WebServiceReply &reply) {
        QString logLine;
        const std::optional<QString> script = scriptOf(reply, &logLine);
        if (!logLine.isEmpty())
            qCWarning(lcBrowser).noquote() << logLine;
        if (script && !script->isEmpty()) {
            genericJSValue() = *script;
            qCDebug(lcBrowser).noquote() << QStringLiteral("_fetchGenericJS: updated genericJS (") +
                                                QString::number(script->size()) + QStringLiteral(" chars)");
        }
        finish();
    });
}

QString PageScript::_buildJsForBrowser(int tabId)
{
    const QString &script = genericJSValue();
    if (script.isEmpty()) {
        qCDebug(lcBrowser).noquote() << QStringLiteral("_buildJsForBrowser: genericJS empty for browser ") +
                                            QString::number(tabId);
        return QString();
    }
    const QString id = QString::number(tabId);
    QString tabScript = script;
    tabScript.replace(QStringLiteral("var browserID = 0;"), QStringLiteral("var browserID = ") + id + QLatin1Char(';'));
    tabScript.replace(QStringLiteral("ping-pong"), QStringLiteral("browser_id_") + id);
    return tabScript;
}

QTimer *PageScript::startJsRefreshTimer(QObject *owner)
{
    delete owner->findChild<QTimer *>(QLatin1String(kRefreshTimerName), Qt::FindDirectChildrenOnly);
    auto *timer = new QTimer(owner);
    timer->setObjectName(QLatin1String(kRefreshTimerName));
    timer->setInterval(kRefreshIntervalMs);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        qCDebug(lcBrowser).noquote() << QStringLiteral("_jsRefreshTimer: refreshing genericJS");
        _fetchGenericJS();
    });
    timer->start();
    return timer;
}
