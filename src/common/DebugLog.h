#pragma once

#include <QString>

// The one sink for diagnostics. Discards everything unless TAVRELUNE_DEBUG_LOG=1, which sends the
// messages to stderr for development. Callers never pass tokens, codes or keys; as a second guard,
// anything shaped like a bearer token or a JWT is masked.
void debugLog(const QString &message);

class DebugLog
{
public:
    static bool enabled();
    static QString redact(const QString &message);
    // Tests capture messages; pass nullptr to stop.
    static void setSinkForTesting(void (*sink)(const QString &));
};
