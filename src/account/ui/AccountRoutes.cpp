#include "account/ui/AccountRoutes.h"

#include "account/SessionStore.h"
#include "account/TriedGuidanceReport.h"
#include "account/ui/AccountPage.h"
#include "shell/Translate.h"
#include "shell/ui/Navigator.h"
#include "shell/ui/Pages.h"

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

QWidget *accountPageAfterSignIn(Pages &pages, const UserProfile &user)
{
    return new AccountPage(pages, user.username, user.email, false);
}

QWidget *accountPageAfterTutorial(Pages &pages)
{
    return new AccountPage(pages, username(), email(), false);
}

QWidget *accountPageFromHome(Pages &pages)
{
    return new AccountPage(pages, username(), email(), true);
}

void openAccountOrSignIn(Pages &pages, QWidget *context)
{
    Navigator *nav = navigatorOf(context);
    if (!nav)
        return;
    const SessionStore &session = currentSession();
    if (!session.jwt || !session.user) {
        nav->replaceTop(pages.createSignInPage());
        return;
    }
    nav->push(accountPageFromHome(pages));
}

void enterHomeLayout(Pages &pages, QWidget *accountPage, bool openedFromHome)
{
    Navigator *nav = navigatorOf(accountPage);
    if (!nav || nav->indexOf(accountPage) < 0)
        return;
    if (openedFromHome)
        nav->remove(accountPage);
    else
        replacePage(accountPage, pages.createHomePage());
}

void finishTutorial(Pages &pages, QWidget *page)
{
    if (!page || page->property(kFinishing).toBool())
        return;
    page->setProperty(kFinishing, true);
    QPointer<QWidget> guard(page);
    reportTriedGuidance(page, [guard, next = &pages](bool ok) {
        if (!ok) {
            guard->setProperty(kFinishing, false); // the user may press again
            return;
        }
        if (Navigator *nav = navigatorOf(guard))
            nav->push(accountPageAfterTutorial(*next));
    });
}

} // namespace AccountRoutes
