#pragma once

class QWidget;

// Builds the pages and home parts that lead from one to another across subsystems: the first
// pages, the walk-through, the home page and its panels, the settings page. Handed to every page
// that leads on, so each page opens the next through this object rather than a global.
//
// Each builder here gives the shell's own page, or a placeholder for a part another subsystem
// draws; the program's assembly overrides them with the real pages and their services.
class Pages
{
public:
    virtual ~Pages() = default;

    // The first pages: a first run's language choice, the update notice and the sign-in.
    virtual QWidget *createLanguagePage();
    virtual QWidget *createUpdateRequiredPage();
    virtual QWidget *createSignInPage();
    // The first page of a new user's walk-through.
    virtual QWidget *createTutorialPage();
    // The main screen after sign-in.
    virtual QWidget *createHomePage();
    // The page the home sidebar's and the account page's "Settings" push.
    virtual QWidget *createSettingsPage();

    // Parts of the home page that other subsystems draw. Created once per home, with the home as
    // parent; the home tells each its size through its geometry.
    virtual QWidget *createProjectsPanel(QWidget *parent);
    virtual QWidget *createHistoryPanel(QWidget *parent);
    virtual QWidget *createBrowserArea(QWidget *parent);
    virtual QWidget *createBackupHistoryButton(QWidget *parent);

    // The home sidebar's "User Profile": the account page, or sign-in when nobody is signed in.
    virtual void openAccountOrSignIn(QWidget *context);

    // The shortcut set-up and the new-user walk-through; each opens its page on the navigator
    // that holds `from`. `openedFromSettings` is false on the walk-through, where the set-up's
    // Save leads on to the guide and the guide's Continue to finishTutorial.
    virtual void openShortcutSetupPage(QWidget *from, bool openedFromSettings);
    virtual void openShortcutTutorialGuide(QWidget *from, bool openedFromSettings);
    // Ends the walk-through: reports the tried guidance and, on success, shows the account page.
    virtual void finishTutorial(QWidget *context);
};
