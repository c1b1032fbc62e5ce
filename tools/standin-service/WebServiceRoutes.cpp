#include "WebServiceRoutes.h"

#include "StandinServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>

namespace {
OrderedJson error(const char *message)
{
    OrderedJson j = OrderedJson::object();
    j["status"] = "error";
    if (message && *message)
        j["message"] = message;
    return j;
}

QString textOf(const OrderedJson &body, const char *key)
{
    const auto it = body.find(key);
    return (it != body.end() && it->is_string()) ? qstr(it->get<std::string>()) : QString();
}
} // namespace

WebServiceRoutes::WebServiceRoutes(StandinServer &server) : m_server(server)
{
    using Handler = StandinReply (WebServiceRoutes::*)(const OrderedJson &);
    const QList<QPair<QString, Handler>> routes = {
        {QStringLiteral("/auth/google"), &WebServiceRoutes::signIn},
        {QStringLiteral("/api/verify-jwt"), &WebServiceRoutes::verifyJwt},
        {QStringLiteral("/api/check-version"), &WebServiceRoutes::checkVersion},
        {QStringLiteral("/api/update-tried-guidance"), &WebServiceRoutes::updateTriedGuidance},
    };
    for (const auto &[path, handler] : routes) {
        server.http().route(path, QHttpServerRequest::Method::Post,
                            [this, handler](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                                OrderedJson body;
                                const std::optional<StandinReply> refused = refuse(request, &body);
                                const StandinReply reply = refused ? *refused : (this->*handler)(body);
                                m_server.send(reply, std::move(responder));
                            });
    }
}

std::optional<StandinReply> WebServiceRoutes::refuse(const QHttpServerRequest &request, OrderedJson *body) const
{
    const StandinOptions &o = m_server.options;
    if (o.failStatus > 0)
        return StandinReply::json(o.failStatus, error(o.failMessage.toUtf8().constData()));
    if (!request.value("Content-Type").startsWith("application/json"))
        return StandinReply::json(415, error("Content-Type must be application/json"));
    bool ok = false;
    *body = JsonFile::parse(request.body(), nullptr, &ok);
    if (!ok || !body->is_object())
        return StandinReply::json(400, error("The body must be a JSON object"));
    return std::nullopt;
}

StandinReply WebServiceRoutes::signIn(const OrderedJson &body)
{
    const std::optional<OrderedJson> claims = m_server.tokens.verify(textOf(body, "token"), "id");
    if (!claims || claims->value("aud", std::string()) != stdstr(m_server.options.clientId))
        return StandinReply::json(401, error("Invalid Google token"));
    ++m_server.counters.signIns;
    OrderedJson session = OrderedJson::object();
    session["kind"] = "session";
    session["sub"] = "1001";
    OrderedJson reply = OrderedJson::object();
    reply["status"] = "success";
    reply["jwt"] = stdstr(m_server.tokens.sign(session, 30 * 24 * 3600));
    reply["user"] = m_server.userJson();
    return StandinReply::json(200, reply);
}

StandinReply WebServiceRoutes::verifyJwt(const OrderedJson &body)
{
    ++m_server.counters.tokenChecks;
    if (m_server.options.rejectToken || !m_server.tokens.verify(textOf(body, "token"), "session"))
        return StandinReply::json(401, error("Invalid or expired token"));
    OrderedJson reply = OrderedJson::object();
    reply["status"] = "success";
    reply["user"] = m_server.userJson();
    return StandinReply::json(200, reply);
}

StandinReply WebServiceRoutes::checkVersion(const OrderedJson &body)
{
    ++m_server.counters.versionChecks;
    for (const char *key : {"platform", "current_version", "language"}) {
        if (textOf(body, key).isEmpty())
            return StandinReply::json(400, error("platform, current_version and language are required"));
    }
    const StandinOptions &o = m_server.options;
    OrderedJson reply = OrderedJson::object();
    reply["status"] = "success";
    reply["need_update"] = o.needUpdate;
    reply["latest_version"] = stdstr(o.latestVersion);
    reply["download_url"] = stdstr(o.downloadUrl);
    if (!o.updateMessage.isEmpty())
        reply["message"] = stdstr(o.updateMessage);
    return StandinReply::json(200, reply);
}

StandinReply WebServiceRoutes::updateTriedGuidance(const OrderedJson &body)
{
    if (!m_server.tokens.verify(textOf(body, "token"), "session"))
        return StandinReply::json(401, error("Invalid or expired token"));
    const auto tried = body.find("tried_guidance");
    const bool done = tried != body.end() && tried->is_object() && tried->contains("newUserSetup") &&
                      (*tried)["newUserSetup"].is_boolean() && (*tried)["newUserSetup"].get<bool>();
    if (!done)
        return StandinReply::json(400, error("tried_guidance.newUserSetup must be true"));
    ++m_server.counters.triedGuidanceReports;
    m_server.userSetupDone = true;
    OrderedJson reply = OrderedJson::object();
    reply["status"] = "success";
    return StandinReply::json(200, reply);
}
