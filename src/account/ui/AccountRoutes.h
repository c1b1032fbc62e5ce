#pragma once

#include "account/UserProfile.h"

class Pages;
class QWidget;

// The ways into and out of the account pages; `pages` builds the pages they lead to.
namespace AccountRoutes {

// Account pages: after a sign-in (that user), after the tutorial and from the home layout (the
// user of the current session, if any).
QWidget *accountPageAfterSignIn(Pages &pages, const UserProfile &user);
QWidget *accountPageAfterTutorial(Pages &pages);
QWidget *accountPageFromHome(Pages &pages);

// The home layout's user entry: the account page, or the sign-in page when nobody is signed in.
void openAccountOrSignIn(Pages &pages, QWidget *context);
// Continue on the account page: back to the home layout it came from, or a new home layout.
void enterHomeLayout(Pages &pages, QWidget *accountPage, bool openedFromHome);

// The tutorial's last step: reports the guidance as done and, once the service has accepted it,
// puts the account page on top. Presses while a report runs, or after it led on, do nothing.
void finishTutorial(Pages &pages, QWidget *page);

} // namespace AccountRoutes
