#include "account/ui/AccountServices.h"

#include "account/VersionCheck.h"
#include "account/ui/AccountRoutes.h"
#include "shell/StartupServices.h"
#include "shell/ui/HomePanels.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/PageRoutes.h"
#include "shell/ui/RootApp.h"
#include "shell/ui/TutorialPage.h"
#include "shell/ui/UpdateRequiredPage.h"

void installAccountServices()
{
    StartupServices::setVersionCheck(&checkVersion);
    RootApp::setLanguagePageFactory([]() -> QWidget * { return new LanguagePage; });
    RootApp::setUpdateRequiredPageFactory([]() -> QWidget * { return new UpdateRequiredPage; });
    RootApp::setSignInPageFactory(&AccountRoutes::buildSignInPage);
    PageRoutes::setTutorialPageFactory([]() -> QWidget * { return new TutorialPage; });
    HomePanels::setProfileAction(&AccountRoutes::openAccountOrSignIn);
}
