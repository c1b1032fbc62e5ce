#pragma once

class QWidget;

// Builds the pages and home parts that lead from one to another across subsystems: the first
// pages, the walk-through, the home page and its panels, the settings page. Handed to every page
// that leads on, so each page opens the next through this object rather than a global.
//
// The program's assembly implements it with the real pages and their services; tests implement
// only what they reach.
class Pages
{
public:
    virtual ~Pages() = default;

    // The first pages: a first run's language choice, the update notice and the sign-in.
    virtual QWidget *createLanguagePage() = 0;
    virtual QWidget *createUpdateRequiredPage() = 0;
    virtual QWidget *createSignInPage() = 0;
    // The first page of a new user's walk-through.
    virtual QWidget *createTutorialPage() = 0;
    // The main screen after sign-in.
    virtual QWidget *createHomePage() = 0;
    // The page the home sidebar's and the account page's "Settings" push.
    virtual QWidget *createSettingsPage() = 0;

    // Parts of the home page that other subsystems draw. Created once per home, with the home as
    // parent; the home tells each its size through its geometry.
    virtual QWidget *createProjectsPanel(QWidget *parent) = 0;
    virtual QWidget *createHistoryPanel(QWidget *parent) = 0;
    virtual QWidget *createBrowserArea(QWidget *parent) = 0;
    virtual QWidget *createBackupHistoryButton(QWidget *parent) = 0;

    // The home sidebar's "User Profile": the account page, or sign-in when nobody is signed in.
    virtual void openAccountOrSignIn(QWidget *context) = 0;

    // The shortcut set-up and the new-user walk-through; each opens its page on the navigator
    // that holds `from`. `openedFromSettings` is false on the walk-through, where the set-up's
    // Save leads on to the guide and the guide's Continue to finishTutorial.
    virtual void openShortcutSetupPage(QWidget *from, bool openedFromSettings) = 0;
    virtual void openShortcutTutorialGuide(QWidget *from, bool openedFromSettings) = 0;
    // Ends the walk-through: reports the tried guidance and, on success, shows the account page.
    virtual void finishTutorial(QWidget *context) = 0;
};
