#include "browser/ui/PageBridgeEndpoint.h"

#include "common/LogCategories.h"

PageBridgeEndpoint::PageBridgeEndpoint(int tabId, Receiver receiver, QObject *parent)
    : QObject(parent), m_handlerName(handlerName(tabId)), m_receiver(std::move(receiver))
{
}

QString PageBridgeEndpoint::handlerName(int tabId)
{
    return QStringLiteral("browser_id_") + QString::number(tabId);
}

void PageBridgeEndpoint::callHandler(const QString &name, const QJsonArray &arguments)
{
    if (name != m_handlerName) {
        qCWarning(lcBrowser).noquote() << QStringLiteral("no page handler named ") + name;
        return;
    }
    m_receiver(arguments);
}
