#pragma once

#include "apply/ui/ActionHistoryCard.h"
#include "browser/ui/BrowserAreaServices.h"
#include "shell/HomeLoaders.h"
#include "shell/ui/Pages.h"
#include "shell/ui/SettingsPage.h"

class BackupStore;
class ChannelEndpoint;
class DriveWatcher;
class SendActions;
class StartupServices;

// Every page of the program with the services it needs; one object for the program's life.
class ProgramPages : public Pages
{
public:
    // `send`: where the project tree sends files; `runnerChannel`: the app's end of the runner's
    // channel, which the shortcut page hands saved keys to. `settingsServices`: the settings page's reach
    // into the browser and the shortcut store; the pages it opens are added here. `history`: what
    // the history panel's cards reach; `backups` the records
    // the backup history shows; `browserArea` is what the browser tab area is built with.
    ProgramPages(StartupServices &startup, DriveWatcher &driveWatcher, SendActions &send,
                 ChannelEndpoint &runnerChannel, HomeLoaders homeLoaders, SettingsPageServices settingsServices,
                 HistoryCardServices history, BackupStore &backups,
                 BrowserAreaServices browserArea);

    QWidget *createLanguagePage() override;
    QWidget *createUpdateRequiredPage() override;
    QWidget *createSignInPage() override;
    QWidget *createTutorialPage() override;
    QWidget *createHomePage() override;
    QWidget *createSettingsPage() override;

    QWidget *createProjectsPanel(QWidget *parent) override;
    QWidget *createHistoryPanel(QWidget *parent) override;
    QWidget *createBrowserArea(QWidget *parent) override;
    QWidget *createBackupHistoryButton(QWidget *parent) override;
    void openAccountOrSignIn(QWidget *context) override;

    void openShortcutSetupPage(QWidget *from, bool openedFromSettings) override;
    void openShortcutTutorialGuide(QWidget *from, bool openedFromSettings) override;
    void finishTutorial(QWidget *context) override;

private:
    StartupServices &m_startup;
    DriveWatcher &m_driveWatcher;
    SendActions &m_send;
    ChannelEndpoint &m_runnerChannel;
    const HomeLoaders m_homeLoaders;
    const SettingsPageServices m_settingsServices;
    const HistoryCardServices m_history;
    BackupStore &m_backups;
    const BrowserAreaServices m_browserArea;
};
