#pragma once

#include "StandinOptions.h"
#include "StandinReply.h"
#include "StandinTokens.h"

#include <QHttpServer>
#include <QHttpServerResponder>
#include <QList>
#include <QObject>
#include <QPair>
#include <memory>

class DemoChatRoutes;
class OAuthProviderRoutes;
class WebServiceRoutes;

// The stand-in on 127.0.0.1: the web-service contract, the Google-like sign-in provider, and a
// small control surface for tests (POST /standin/options, GET /standin/state). Each part adds its
// routes from its own class; the demo chat page and its page script come from DemoChatRoutes.
class StandinServer : public QObject
{
    Q_OBJECT
public:
    explicit StandinServer(StandinOptions options = {}, QObject *parent = nullptr);
    ~StandinServer() override;

    // Listens on 127.0.0.1 only; port 0 takes any free port.
    bool listen(quint16 port, QString *error = nullptr);
    quint16 port() const { return m_port; }
    QString baseUrl() const;

    // The program's settings (by setting name) that point it at this stand-in.
    QList<QPair<QString, QString>> programSettings() const;

    QHttpServer &http() { return m_http; }
    // Answers with a reply of the web service or the provider, after the configured delay.
    void send(const StandinReply &reply, QHttpServerResponder &&responder);
    StandinOptions options;
    StandinTokens tokens;

    // The one user of the stand-in, as the service's replies carry it.
    OrderedJson userJson() const;
    bool userSetupDone = true;

    struct Counters
    {
        int signIns = 0;
        int tokenChecks = 0;
        int versionChecks = 0;
        int triedGuidanceReports = 0;
        int tokenRequests = 0;
        int revocations = 0;
    } counters;

private:
    void addControlRoutes();

    QHttpServer m_http;
    quint16 m_port = 0;
    std::unique_ptr<WebServiceRoutes> m_webService;
    std::unique_ptr<OAuthProviderRoutes> m_provider;
    std::unique_ptr<DemoChatRoutes> m_demoChat;
};
