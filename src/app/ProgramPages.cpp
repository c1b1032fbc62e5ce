/*
 * Builds each page and panel of the program on request and sends account and shortcut navigation
 * to their route helpers. The references it holds are borrowed from its caller, so every page made
 * here must not outlive them. The value services are kept const and are either passed into the
 * widgets as they stand or copied first. Each create call returns a newly allocated widget, and
 * only the panel calls pass it a parent.
 */
#include "app/ProgramPages.h"

#include "account/ui/AccountRoutes.h"
#include "account/ui/SignInPage.h"
#include "apply/ui/ActionHistoryPanel.h"
#include "backup/ui/BackupHistoryButton.h"
#include "browser/ui/BrowserTabManager.h"
#include "send/ui/ShortcutRoutes.h"
#include "shell/ui/HomePage.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/TutorialPage.h"
#include "shell/ui/UpdateRequiredPage.h"
#include "workspace/ui/ProjectsPanel.h"

ProgramPages::ProgramPages(StartupServices &startup, DriveWatcher &driveWatcher, SendActions &send,
                           ChannelEndpoint &runnerChannel, HomeLoaders homeLoaders,
                           SettingsPageServices settingsServices, HistoryCardServices history,
                           BackupStore &backups, BrowserAreaServices browserArea)
    : m_startup(startup), m_driveWatcher(driveWatcher), m_send(send), m_runnerChannel(runnerChannel),
      m_homeLoaders(std::move(homeLoaders)), m_settingsServices(std::move(settingsServices)),
      m_history(std::move(history)), m_backups(backups), m_browserArea(std::move(browserArea))
{
}

QWidget *ProgramPages::createLanguagePage()
{
    return new LanguagePage(*this, m_startup);
}

QWidget *ProgramPages::createUpdateRequiredPage()
{
    return new UpdateRequiredPage;
}

QWidget *ProgramPages::createSignInPage()
{
    return new SignInPage(*this);
}

QWidget *ProgramPages::createTutorialPage()
{
    return new TutorialPage(*this);
}

QWidget *ProgramPages::createHomePage()
{
    return new HomePage(*this, m_homeLoaders);
}

QWidget *ProgramPages::createSettingsPage()
{
    // The stored services are copied so that the two navigation callbacks, which need this object,
    // can be added without touching the const member. Both of them open their pages with
    // openedFromSettings set to true.
    SettingsPageServices services = m_settingsServices;
    services.openShortcutSetup = [this](QWidget *from) { openShortcutSetupPage(from, true); };
    services.openShortcutGuide = [this](QWidget *from) { openShortcutTutorialGuide(from, true); };
    return new SettingsPage(std::move(services));
}

QWidget *ProgramPages::createProjectsPanel(QWidget *parent)
{
    // The home layout gives the panel its geometry; the size is taken from there.
    return new ProjectsPanel(m_driveWatcher, m_send, 0, 0, parent);
}

QWidget *ProgramPages::createHistoryPanel(QWidget *parent)
{
    return new ActionHistoryPanel(m_history, parent);
}

QWidget *ProgramPages::createBrowserArea(QWidget *parent)
{
    return new BrowserTabManager(m_browserArea, parent);
}

QWidget *ProgramPages::createBackupHistoryButton(QWidget *parent)
{
    return new BackupHistoryButton(m_backups, parent);
}

void ProgramPages::openAccountOrSignIn(QWidget *context)
{
    AccountRoutes::openAccountOrSignIn(*this, context);
}

// Only the setup page is given the app's end of the runner's channel; the tutorial guide below is
// opened without it.
void ProgramPages::openShortcutSetupPage(QWidget *from, bool openedFromSettings)
{
    ShortcutRoutes::openSetupPage(*this, m_runnerChannel, from, openedFromSettings);
}

void ProgramPages::openShortcutTutorialGuide(QWidget *from, bool openedFromSettings)
{
    ShortcutRoutes::openTutorialGuide(*this, from, openedFromSettings);
}

void ProgramPages::finishTutorial(QWidget *context)
{
    AccountRoutes::finishTutorial(*this, context);
}
