#pragma once

#include "browser/ui/BrowserAreaServices.h"
#include "shell/HomeLoaders.h"
#include "shell/ui/Pages.h"
#include "shell/ui/SettingsPage.h"

class ApplyUi;
class BackupStore;
class DriveWatcher;
class StartupServices;

// Every page of the program with the services it needs; one object for the program's life.
class ProgramPages : public Pages
{
public:
    // `settingsServices`: the settings page's reach into the browser and the shortcut store; the
    // pages it opens are added here. `applyUi` is what the history panel's actions show through;
    // `backups` the records the backup history shows; `browserArea` is what the browser tab area
    // is built with.
    ProgramPages(StartupServices &startup, DriveWatcher &driveWatcher, HomeLoaders homeLoaders,
                 SettingsPageServices settingsServices, ApplyUi &applyUi, BackupStore &backups,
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
    const HomeLoaders m_homeLoaders;
    const SettingsPageServices m_settingsServices;
    ApplyUi &m_applyUi;
    BackupStore &m_backups;
    const BrowserAreaServices m_browserArea;
};
