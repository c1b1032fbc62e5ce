#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <functional>

// The object the page's bridge shim talks to over the web channel. It passes on calls to the
// tab's own handler name ("browser_id_" + tab id) and drops every other.
class PageBridgeEndpoint : public QObject
{
    Q_OBJECT
public:
    using Receiver = std::function<void(const QJsonArray &arguments)>;

    PageBridgeEndpoint(int tabId, Receiver receiver, QObject *parent = nullptr);

    static QString handlerName(int tabId);

    Q_INVOKABLE void callHandler(const QString &name, const QJsonArray &arguments);

private:
    QString m_handlerName;
    Receiver m_receiver;
};
