#pragma once

#include <QWidget>
#include <functional>

// The parts of the home page that other subsystems build: the projects panel, the action history
// panel, the browser tab area, the sidebar's backup history button, and the sidebar's profile and
// settings actions. Each subsystem installs its builder at start-up; until then the home shows an
// empty placeholder (or an inactive button).
//
// The home creates each panel once and keeps it for its whole life, hidden or not, and tells it
// its size through its geometry (a resize event after every layout).
class HomePanels
{
public:
    using WidgetFactory = std::function<QWidget *(QWidget *parent)>;
    using PageFactory = std::function<QWidget *()>;
    using Action = std::function<void(QWidget *context)>;

    static void setProjectsPanelFactory(WidgetFactory factory);
    static void setHistoryPanelFactory(WidgetFactory factory);
    static void setBrowserAreaFactory(WidgetFactory factory);
    static void setBackupHistoryButtonFactory(WidgetFactory factory);
    // The sidebar's "User Profile" press (open the account page, or sign-in when signed out).
    static void setProfileAction(Action action);
    // The page the sidebar's "Settings" pushes above the home.
    static void setSettingsPageFactory(PageFactory factory);

    static QWidget *createProjectsPanel(QWidget *parent);
    static QWidget *createHistoryPanel(QWidget *parent);
    static QWidget *createBrowserArea(QWidget *parent);
    static QWidget *createBackupHistoryButton(QWidget *parent);
    static Action profileAction();
    static PageFactory settingsPageFactory();

    static void resetForTesting();
};
