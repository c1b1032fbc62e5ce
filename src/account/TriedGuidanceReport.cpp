#include "account/TriedGuidanceReport.h"

#include "account/SessionStore.h"
#include "common/ContextGuard.h"
#include "common/WebServiceClient.h"

#include <QTimer>

void reportTriedGuidance(QObject *context, std::function<void(bool)> done)
{
    SessionStore &session = currentSession();
    if (!session.jwt || session.jwt->isEmpty()) {
        QTimer::singleShot(0, &session, whileAlive(context, [done] { done(false); }));
        return;
    }
    const TriedGuidance tried{true};
    OrderedJson body = OrderedJson::object();
    body["token"] = stdstr(*session.jwt);
    body["tried_guidance"] = triedGuidanceToJson(tried);
    // The store is updated even when the asking page has gone; only the answer is dropped.
    auto deliver = whileAlive(context, done);
    WebServiceClient::postJson(QStringLiteral("/api/update-tried-guidance"), body, nullptr,
                               [tried, deliver](const WebServiceReply &reply) {
                                   if (!reply.succeeded())
                                       return deliver(false);
                                   currentSession().updateTriedGuidance(tried);
                                   deliver(true);
                               });
}
