#pragma once

#include "StandinReply.h"

#include <QList>

class QHttpServerRequest;
class StandinServer;

// The demo chat page and the page script that works with it: GET /demo/chat serves the page,
// GET /api/get-platform-js the script, encrypted under the payload key for a signed-in caller,
// and /demo/scripted-answer holds the answers tests queue (POST adds one; GET, which the page
// asks before each answer, hands out and drops the oldest, or answers 204).
class DemoChatRoutes
{
public:
    explicit DemoChatRoutes(StandinServer &server);

    static QByteArray pageScript();

private:
    StandinReply platformJs(const QHttpServerRequest &request) const;
    StandinReply queueAnswer(const QHttpServerRequest &request);
    StandinReply takeAnswer();

    StandinServer &m_server;
    QList<OrderedJson> m_answers;
};
