#include "StandinServer.h"

#include "DemoChatRoutes.h"
#include "OAuthProviderRoutes.h"
#include "WebServiceRoutes.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

StandinServer::StandinServer(StandinOptions initial, QObject *parent) : QObject(parent), options(std::move(initial))
{
    if (options.payloadKey.isEmpty())
        options.payloadKey = QString::fromLatin1(StandinTokens::randomText(32));
    userSetupDone = !options.newUser;
    m_webService = std::make_unique<WebServiceRoutes>(*this);
    m_provider = std::make_unique<OAuthProviderRoutes>(*this);
    m_demoChat = std::make_unique<DemoChatRoutes>(*this);
    addControlRoutes();
}

StandinServer::~StandinServer() = default;

void StandinServer::send(const StandinReply &reply, QHttpServerResponder &&responder)
{
    auto held = std::make_shared<QHttpServerResponder>(std::move(responder));
    QPointer<QTcpSocket> socket = held->socket();
    const auto write = [reply, held, socket] {
        // A client that gave up on a delayed reply has closed its connection, and its socket may
        // be gone already: there is no one to write to.
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        reply.response().write(std::move(*held));
    };
    if (options.delayMs <= 0)
        return write();
    // Waits on the server's own loop, which stays free meanwhile.
    QTimer::singleShot(options.delayMs, this, write);
}

bool StandinServer::listen(quint16 port, QString *error)
{
    m_port = m_http.listen(QHostAddress::LocalHost, port);
    if (m_port == 0 && error)
        *error = QStringLiteral("cannot listen on 127.0.0.1:") + QString::number(port);
    return m_port != 0;
}

QString StandinServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_port);
}

QList<QPair<QString, QString>> StandinServer::programSettings() const
{
    QList<QPair<QString, QString>> out = {
        {QStringLiteral("webServiceBaseUrl"), baseUrl()},
        {QStringLiteral("googleAuthorizationUrl"), baseUrl() + QStringLiteral("/oauth/authorize")},
        {QStringLiteral("googleTokenUrl"), baseUrl() + QStringLiteral("/oauth/token")},
        {QStringLiteral("googleRevokeUrl"), baseUrl() + QStringLiteral("/oauth/revoke")},
        {QStringLiteral("googleOAuthClientId"), options.clientId},
    };
    if (!options.clientSecret.isEmpty())
        out.append({QStringLiteral("googleOAuthClientSecret"), options.clientSecret});
    out.append({QStringLiteral("payloadKeyText"), options.payloadKey});
    return out;
}

OrderedJson StandinServer::userJson() const
{
    OrderedJson tried = OrderedJson::object();
    tried["newUserSetup"] = userSetupDone;
    OrderedJson user = OrderedJson::object();
    user["id"] = 1001;
    user["username"] = stdstr(options.userName);
    user["email"] = stdstr(options.userEmail);
    user["created_at"] = "2024-01-15T09:30:00.000Z";
    user["tried_guidance"] = tried;
    return user;
}

void StandinServer::addControlRoutes()
{
    m_http.route(QStringLiteral("/standin/options"), QHttpServerRequest::Method::Post,
                 [this](const QHttpServerRequest &request) {
                     bool ok = false;
                     QString error;
                     const OrderedJson json = JsonFile::parse(request.body(), &error, &ok);
                     OrderedJson reply = OrderedJson::object();
                     if (ok && options.apply(json, &error)) {
                         if (json.contains("new_user"))
                             userSetupDone = !options.newUser;
                         reply["status"] = "success";
                         return StandinReply::json(200, reply).response();
                     }
                     reply["status"] = "error";
                     reply["message"] = stdstr(error);
                     return StandinReply::json(400, reply).response();
                 });
    m_http.route(QStringLiteral("/standin/state"), QHttpServerRequest::Method::Get, [this] {
        OrderedJson state = OrderedJson::object();
        state["sign_ins"] = counters.signIns;
        state["token_checks"] = counters.tokenChecks;
        state["version_checks"] = counters.versionChecks;
        state["tried_guidance_reports"] = counters.triedGuidanceReports;
        state["token_requests"] = counters.tokenRequests;
        state["revocations"] = counters.revocations;
        state["user"] = userJson();
        return StandinReply::json(200, state).response();
    });
}
