#pragma once

class QWidget;

// Builders of pages that other parts of the program provide: the home layout (a new HomePage
// unless another builder is installed), the new-user tutorial and the settings page (the one the
// home's sidebar opens), each the shell's own page unless another builder is installed.
class PageRoutes
{
public:
    using PageFactory = QWidget *(*)();

    static void setHomePageFactory(PageFactory f);
    static void setTutorialPageFactory(PageFactory f);

    static QWidget *homePage();
    static QWidget *tutorialPage();
    static QWidget *settingsPage();
};
