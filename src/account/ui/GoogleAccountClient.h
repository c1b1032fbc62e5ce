#pragma once

#include "platform/ui/GoogleSignIn.h"

#include <QString>
#include <functional>

class QObject;

// The program's Google sign-in client across pages: the client of the last sign-in attempt, and
// whether the next attempt must ask the user to choose an account (after a sign-out or a failed
// restore).
class GoogleAccountClient
{
public:
    static GoogleSignIn *googleSignInClient();
    static inline bool forceAccountSelection = false;

    // A new client for this attempt; a silent attempt first unless an account must be chosen.
    static void signInGoogleAccount(QObject *context, std::function<void(GoogleSignIn::Result)> done);
    // Forgets the Google account after a failed restore; failures are ignored.
    static void resetGoogleSignIn();
    // Forgets the account here at once, then revokes the program's access at Google (bounded in
    // time); gives "" or the revoke's failure. Without a client (a session restored at start)
    // nothing is sent.
    static void signOutGoogle(QObject *context, std::function<void(QString error)> done);

    static void resetForTesting();
};
