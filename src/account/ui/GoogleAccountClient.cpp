#include "account/ui/GoogleAccountClient.h"

#include "common/ContextGuard.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace {
QPointer<GoogleSignIn> &client()
{
    static QPointer<GoogleSignIn> s_client;
    return s_client;
}
} // namespace

GoogleSignIn *GoogleAccountClient::googleSignInClient()
{
    return client();
}

void GoogleAccountClient::signInGoogleAccount(QObject *context, std::function<void(GoogleSignIn::Result)> done)
{
    // An earlier attempt still waiting for the browser runs to its end; it is just not the
    // current client any more.
    auto *signIn = new GoogleSignIn(QCoreApplication::instance());
    client() = signIn;
    auto deliver = whileAlive(context, std::move(done));
    auto interactive = [signIn, deliver] {
        signIn->signIn(forceAccountSelection, nullptr, [deliver](GoogleSignIn::Result result) {
            if (result.account)
                forceAccountSelection = false;
            deliver(result);
        });
    };
    if (forceAccountSelection) {
        interactive();
        return;
    }
    signIn->signInSilently(nullptr, [interactive, deliver](std::optional<GoogleAccount> account) {
        if (!account)
            return interactive();
        forceAccountSelection = false;
        deliver(GoogleSignIn::Result{account, QString()});
    });
}

void GoogleAccountClient::resetGoogleSignIn()
{
    forceAccountSelection = true;
    GoogleSignIn *signIn = client();
    if (!signIn || !signIn->hasCurrentUser())
        return;
    QPointer<GoogleSignIn> guard(signIn);
    signIn->disconnectAccount(nullptr, [guard](QString error) {
        if (!guard || !error.isEmpty())
            return;
        guard->signOut();
        if (client() == guard)
            client() = nullptr;
    });
}

void GoogleAccountClient::signOutGoogle(QObject *context, std::function<void(QString)> done)
{
    auto deliver = whileAlive(context, std::move(done));
    // Signed out here at once: the next sign-in asks for an account and gets a client of its own,
    // whenever Google answers the revoke.
    forceAccountSelection = true;
    QPointer<GoogleSignIn> signIn = client();
    client() = nullptr;
    if (!signIn) {
        QTimer::singleShot(0, QCoreApplication::instance(), [deliver] { deliver(QString()); });
        return;
    }
    signIn->disconnectAccount(nullptr, [signIn, deliver](QString error) {
        if (signIn)
            signIn->signOut();
        deliver(error);
    });
}

void GoogleAccountClient::resetForTesting()
{
    client() = nullptr;
    forceAccountSelection = false;
}
