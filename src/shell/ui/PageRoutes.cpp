#include "shell/ui/PageRoutes.h"

#include "shell/ui/HomePage.h"
#include "shell/ui/HomePanels.h"
#include "shell/ui/SettingsPage.h"
#include "shell/ui/TutorialPage.h"

namespace {
PageRoutes::PageFactory s_home = nullptr;
PageRoutes::PageFactory s_tutorial = nullptr;
} // namespace

void PageRoutes::setHomePageFactory(PageFactory f)
{
    s_home = f;
}

void PageRoutes::setTutorialPageFactory(PageFactory f)
{
    s_tutorial = f;
}

QWidget *PageRoutes::homePage()
{
    return s_home ? s_home() : createHomePage();
}

QWidget *PageRoutes::tutorialPage()
{
    return s_tutorial ? s_tutorial() : new TutorialPage;
}

QWidget *PageRoutes::settingsPage()
{
    if (const HomePanels::PageFactory settings = HomePanels::settingsPageFactory())
        return settings();
    return new SettingsPage({}); // without the services of the rest of the program
}
