#include "account/ui/AccountRoutes.h"

#include "account/SessionStore.h"
#include "account/TriedGuidanceReport.h"
#include "account/ui/AccountPage.h"
#include "account/ui/SignInPage.h"
#include "shell/Translate.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/PageRoutes.h"

#include <QPointer>
#include <QVariant>

namespace AccountRoutes {

namespace {
constexpr const char *kFinishing = "tavreluneFinishingTutorial";

std::optional<QString> username()
{
    const auto &user = currentSession().user;
    return user ? std::optional<QString>(user->username) : std::nullopt;
}

std::optional<QString> email()
{
    const auto &user = currentSession().user;
    return user ? std::optional<QString>(user->email) : std::nullopt;
}
} // namespace

QWidget *buildSignInPage()
{
    return new SignInPage;
}

QWidget *accountPageAfterSignIn(const UserProfile &user)
{
    return new AccountPage(user.username, user.email, false);
}

QWidget *accountPageAfterTutorial()
{
    return new AccountPage(username(), email(), false);
}

QWidget *accountPageFromHome()
{
    return new AccountPage(username(), email(), true);
}

void openAccountOrSignIn(QWidget *context)
{
    Navigator *nav = navigatorOf(context);
    if (!nav)
        return;
    const SessionStore &session = currentSession();
    if (!session.jwt || !session.user) {
        nav->replaceTop(buildSignInPage());
        return;
    }
    nav->push(accountPageFromHome());
}

void enterHomeLayout(QWidget *accountPage, bool openedFromHome)
{
    Navigator *nav = navigatorOf(accountPage);
    if (!nav || nav->indexOf(accountPage) < 0)
        return;
    if (openedFromHome)
        nav->remove(accountPage);
    else
        replacePage(accountPage, PageRoutes::homePage());
}

void finishTutorial(QWidget *page)
{
    if (!page || page->property(kFinishing).toBool())
        return;
    page->setProperty(kFinishing, true);
    QPointer<QWidget> guard(page);
    reportTriedGuidance(page, [guard](bool ok) {
        if (!ok) {
            guard->setProperty(kFinishing, false); // the user may press again
            return;
        }
        if (Navigator *nav = navigatorOf(guard))
            nav->push(accountPageAfterTutorial());
    });
}

} // namespace AccountRoutes
