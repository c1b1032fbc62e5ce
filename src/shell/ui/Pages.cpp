#include "shell/ui/Pages.h"

#include "shell/HomeLoaders.h"
#include "shell/ui/HomePage.h"
#include "shell/ui/PlaceholderPage.h"
#include "shell/ui/SettingsPage.h"
#include "shell/ui/Theme.h"
#include "shell/ui/TutorialPage.h"
#include "shell/ui/UiKit.h"

namespace {
QWidget *placeholderPanel(const QString &name, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("QWidget#%1 { background: %2; }").arg(name, Theme::css(Theme::current().surfaceContainer)));
    return panel;
}
} // namespace

QWidget *Pages::createLanguagePage()
{
    return new PlaceholderPage(QStringLiteral("Language"), QStringLiteral("The language page."));
}

QWidget *Pages::createUpdateRequiredPage()
{
    return new PlaceholderPage(QStringLiteral("Update"), QStringLiteral("An update is required."));
}

QWidget *Pages::createSignInPage()
{
    // Without sign-in, straight to the home page.
    return createHomePage();
}

QWidget *Pages::createTutorialPage()
{
    return new TutorialPage(*this);
}

QWidget *Pages::createHomePage()
{
    return new HomePage(*this, HomeLoaders());
}

QWidget *Pages::createSettingsPage()
{
    return new SettingsPage({}); // without the services of the rest of the program
}

QWidget *Pages::createProjectsPanel(QWidget *parent)
{
    return placeholderPanel(QStringLiteral("projectsPanelPlaceholder"), parent);
}

QWidget *Pages::createHistoryPanel(QWidget *parent)
{
    return placeholderPanel(QStringLiteral("historyPanelPlaceholder"), parent);
}

QWidget *Pages::createBrowserArea(QWidget *parent)
{
    return placeholderPanel(QStringLiteral("browserAreaPlaceholder"), parent);
}

QWidget *Pages::createBackupHistoryButton(QWidget *parent)
{
    // Inactive without the backup screens.
    return UiKit::compactIconButton(QStringLiteral("manage_history"), nullptr, {}, parent);
}

void Pages::openAccountOrSignIn(QWidget *)
{
}

void Pages::openShortcutSetupPage(QWidget *, bool)
{
}

void Pages::openShortcutTutorialGuide(QWidget *, bool)
{
}

void Pages::finishTutorial(QWidget *)
{
}
