#include "DemoChatRoutes.h"

#include "PayloadSealer.h"
#include "StandinServer.h"

#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>

namespace {
QByteArray resource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

OrderedJson error(const char *message)
{
    OrderedJson j = OrderedJson::object();
    j["status"] = "error";
    j["message"] = message;
    return j;
}
} // namespace

DemoChatRoutes::DemoChatRoutes(StandinServer &server) : m_server(server)
{
    QHttpServer &http = server.http();
    http.route(QStringLiteral("/api/get-platform-js"), QHttpServerRequest::Method::Get,
               [this](const QHttpServerRequest &request, QHttpServerResponder &&responder) {
                   m_server.send(platformJs(request), std::move(responder));
               });
    http.route(QStringLiteral("/demo/chat"), QHttpServerRequest::Method::Get,
               [] { return StandinReply::html(200, resource(QStringLiteral(":/standin/chat.html"))).response(); });
    http.route(QStringLiteral("/demo/scripted-answer"), QHttpServerRequest::Method::Get,
               [this] { return takeAnswer().response(); });
    http.route(QStringLiteral("/demo/scripted-answer"), QHttpServerRequest::Method::Post,
               [this](const QHttpServerRequest &request) { return queueAnswer(request).response(); });
}

QByteArray DemoChatRoutes::pageScript()
{
    return resource(QStringLiteral(":/standin/page-script.js"));
}

StandinReply DemoChatRoutes::platformJs(const QHttpServerRequest &request) const
{
    const StandinOptions &o = m_server.options;
    if (o.failStatus > 0) {
        OrderedJson failed = OrderedJson::object();
        failed["status"] = "error";
        if (!o.failMessage.isEmpty())
            failed["message"] = stdstr(o.failMessage);
        return StandinReply::json(o.failStatus, failed);
    }
    const QByteArray authorization = request.value("Authorization");
    const QString token = authorization.startsWith("Bearer ") ? QString::fromUtf8(authorization.mid(7)) : QString();
    if (!m_server.tokens.verify(token, "session"))
        return StandinReply::json(401, error("Invalid or expired token"));

    OrderedJson inner = OrderedJson::object();
    inner["status"] = "success";
    inner["code"] = pageScript().toStdString();
    OrderedJson reply = OrderedJson::object();
    reply["status"] = "success";
    reply["payload"] = stdstr(PayloadSealer::seal(inner, o.payloadKey.toUtf8()));
    return StandinReply::json(200, reply);
}

StandinReply DemoChatRoutes::queueAnswer(const QHttpServerRequest &request)
{
    bool ok = false;
    const OrderedJson answer = JsonFile::parse(request.body(), nullptr, &ok);
    const auto blocks = ok && answer.is_object() ? answer.find("blocks") : answer.end();
    if (!ok || !answer.is_object() || !answer.contains("text") || !answer["text"].is_string() ||
        blocks == answer.end() || !blocks->is_array())
        return StandinReply::json(400, error("The body must be {\"text\": ..., \"blocks\": [...]}"));
    m_answers.append(answer);
    OrderedJson reply = OrderedJson::object();
    reply["status"] = "success";
    return StandinReply::json(200, reply);
}

StandinReply DemoChatRoutes::takeAnswer()
{
    if (m_answers.isEmpty()) {
        StandinReply none;
        none.status = 204;
        none.contentType = QByteArrayLiteral("text/plain");
        return none;
    }
    StandinReply reply = StandinReply::json(200, m_answers.takeFirst());
    reply.headers.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store")});
    return reply;
}
