#pragma once

#include <QString>

// The program's log set-up. Messages go through the categories of common/LogCategories.h. Callers
// never pass tokens, codes or keys; as a second guard, anything shaped like a bearer token or a JWT
// is masked in every tavrelune.* message before it is printed.
class DebugLog
{
public:
    // Once, first thing at start-up: TAVRELUNE_DEBUG_LOG=1 turns on the debug lines of every
    // tavrelune.* category (QT_LOGGING_RULES still decides over it), and the masking handler goes
    // in front of the handler installed before it.
    static void install();
    static QString redact(const QString &message);
    static bool isOwnCategory(const char *category);
};
