#pragma once

#include "StandInPages.h"
#include "account/VersionCheck.h"
#include "account/ui/AccountRoutes.h"
#include "account/ui/SignInPage.h"
#include "send/NativeChannel.h"
#include "send/ui/ShortcutRoutes.h"
#include "shell/StartupServices.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/TutorialPage.h"
#include "shell/ui/UpdateRequiredPage.h"

// The version check against the service, and nothing else of the program's start-up.
struct VersionCheckStartup : StartupServices
{
    void checkVersion(QObject *context, std::function<void(bool)> done) override
    {
        ::checkVersion(context, std::move(done));
    }
};

// The road from the first page to the home as the program builds it: language, update notice,
// sign-in, the walk-through and the account pages. The home is the shell's own, without panels.
struct FirstRunPages : StandInPages
{
    StartupServices &startup;
    NativeChannel runnerChannel;
    int tutorialTickMs = 1000;

    explicit FirstRunPages(StartupServices &s) : startup(s) {}
    QWidget *createLanguagePage() override { return new LanguagePage(*this, startup); }
    QWidget *createUpdateRequiredPage() override { return new UpdateRequiredPage; }
    QWidget *createSignInPage() override { return new SignInPage(*this); }
    QWidget *createTutorialPage() override { return new TutorialPage(*this, tutorialTickMs); }
    void openAccountOrSignIn(QWidget *context) override { AccountRoutes::openAccountOrSignIn(*this, context); }
    void openShortcutSetupPage(QWidget *from, bool openedFromSettings) override
    {
        ShortcutRoutes::openSetupPage(*this, runnerChannel.app(), from, openedFromSettings);
    }
    void openShortcutTutorialGuide(QWidget *from, bool openedFromSettings) override
    {
        ShortcutRoutes::openTutorialGuide(*this, from, openedFromSettings);
    }
    void finishTutorial(QWidget *context) override { AccountRoutes::finishTutorial(*this, context); }
};
