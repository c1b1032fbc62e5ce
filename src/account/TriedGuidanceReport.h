#pragma once

#include <functional>

class QObject;

// Tells the web service that the user has been through the new-user guidance; on success the
// stored user is updated too. Gives false for every failure (no token, no connection, a status
// other than 200, a "status" other than "success"), with the usual 10-second limit.
void reportTriedGuidance(QObject *context, std::function<void(bool ok)> done);
