#pragma once

#include "StandinReply.h"

#include <optional>

class QHttpServerRequest;
class StandinServer;

// The web service's contract: POST /auth/google, /api/verify-jwt, /api/check-version and
// /api/update-tried-guidance, with JSON bodies and "status" in every reply.
class WebServiceRoutes
{
public:
    explicit WebServiceRoutes(StandinServer &server);

private:
    // The JSON object body of a call, or the reply that refuses it.
    std::optional<StandinReply> refuse(const QHttpServerRequest &request, OrderedJson *body) const;
    StandinReply signIn(const OrderedJson &body);
    StandinReply verifyJwt(const OrderedJson &body);
    StandinReply checkVersion(const OrderedJson &body);
    StandinReply updateTriedGuidance(const OrderedJson &body);

    StandinServer &m_server;
};
