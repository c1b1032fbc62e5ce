#include "shell/ui/HomePanels.h"

#include "shell/ui/Theme.h"
#include "shell/ui/UiKit.h"

namespace {
struct Factories
{
    HomePanels::WidgetFactory projectsPanel, historyPanel, browserArea, backupHistoryButton;
    HomePanels::Action profile;
    HomePanels::PageFactory settingsPage;
};

Factories &factories()
{
    static Factories s_factories;
    return s_factories;
}

QWidget *placeholderPanel(const QString &name, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QStringLiteral("QWidget#%1 { background: %2; }").arg(name, Theme::css(Theme::current().surfaceContainer)));
    return panel;
}

QWidget *create(const HomePanels::WidgetFactory &factory, const QString &placeholderName, QWidget *parent)
{
    if (factory)
        return factory(parent);
    return placeholderPanel(placeholderName, parent);
}
} // namespace

void HomePanels::setProjectsPanelFactory(WidgetFactory factory)
{
    factories().projectsPanel = std::move(factory);
}

void HomePanels::setHistoryPanelFactory(WidgetFactory factory)
{
    factories().historyPanel = std::move(factory);
}

void HomePanels::setBrowserAreaFactory(WidgetFactory factory)
{
    factories().browserArea = std::move(factory);
}

void HomePanels::setBackupHistoryButtonFactory(WidgetFactory factory)
{
    factories().backupHistoryButton = std::move(factory);
}

void HomePanels::setProfileAction(Action action)
{
    factories().profile = std::move(action);
}

void HomePanels::setSettingsPageFactory(PageFactory factory)
{
    factories().settingsPage = std::move(factory);
}

QWidget *HomePanels::createProjectsPanel(QWidget *parent)
{
    return create(factories().projectsPanel, QStringLiteral("projectsPanelPlaceholder"), parent);
}

QWidget *HomePanels::createHistoryPanel(QWidget *parent)
{
    return create(factories().historyPanel, QStringLiteral("historyPanelPlaceholder"), parent);
}

QWidget *HomePanels::createBrowserArea(QWidget *parent)
{
    return create(factories().browserArea, QStringLiteral("browserAreaPlaceholder"), parent);
}

QWidget *HomePanels::createBackupHistoryButton(QWidget *parent)
{
    if (factories().backupHistoryButton)
        return factories().backupHistoryButton(parent);
    // Inactive until the backup screens are part of the build.
    return UiKit::compactIconButton(QStringLiteral("manage_history"), nullptr, {}, parent);
}

HomePanels::Action HomePanels::profileAction()
{
    return factories().profile;
}

HomePanels::PageFactory HomePanels::settingsPageFactory()
{
    return factories().settingsPage;
}

void HomePanels::resetForTesting()
{
    factories() = {};
}
