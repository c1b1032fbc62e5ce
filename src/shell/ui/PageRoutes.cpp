#include "shell/ui/PageRoutes.h"

#include "shell/ui/HomePage.h"
#include "shell/ui/HomePanels.h"
#include "shell/ui/PlaceholderPage.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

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
    return s_tutorial ? s_tutorial()
                      : new PlaceholderPage(QStringLiteral("Tutorial"),
                                            QStringLiteral("The tutorial is not part of this build yet."));
}

QWidget *PageRoutes::settingsPage()
{
    if (const HomePanels::PageFactory settings = HomePanels::settingsPageFactory())
        return settings();
    // Pushed over another page, so it needs a way back.
    UiKit::TextOptions title;
    title.font = Theme::current().titleMedium;
    QWidget *page = UiKit::dialogFrame(
        UiKit::dialogHeaderBar(UiKit::closeButton(), UiKit::themedText(QStringLiteral("Settings"), title)),
        new PlaceholderPage(QStringLiteral("Settings"),
                            QStringLiteral("The settings page is not part of this build yet.")));
    page->setObjectName(QStringLiteral("Settings"));
    return page;
}
