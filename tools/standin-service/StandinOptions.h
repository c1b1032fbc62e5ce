#pragma once

#include "common/JsonFile.h"

#include <QString>

// How the stand-in behaves; set from the command line and changed at run time through
// POST /standin/options (a JSON object with the snake_case names below).
struct StandinOptions
{
    // Sign-in provider
    QString clientId = QStringLiteral("tavrelune-standin");
    QString clientSecret;     // empty: a public client, no secret checked
    bool denyConsent = false; // deny_consent: the provider answers "access_denied"

    // Web service
    QString payloadKey;                                             // 32 characters; made at start when not given
    bool needUpdate = false;                                        // need_update
    QString latestVersion = QStringLiteral("9.9");                  // latest_version
    QString downloadUrl = QStringLiteral("https://tavrelune.app/"); // download_url
    QString updateMessage;                                          // message ("" leaves it out of the reply)
    int failStatus = 0;       // fail_status: every web-service call answers this HTTP status...
    QString failMessage;      // fail_message: ...with "status" "error" and this message ("" leaves it out)
    bool rejectToken = false; // reject_token: the token check answers 401
    int delayMs = 0;          // delay_ms: every web-service and provider reply waits this long
    bool newUser = false;     // new_user: the user has not been through the new-user guidance

    QString userName = QStringLiteral("Stand-in User");
    QString userEmail = QStringLiteral("standin.user@example.com");

    // Takes the keys it knows from `json`; false with `error` on a mistyped value.
    bool apply(const OrderedJson &json, QString *error);
};
