#include "shell/ui/Navigator.h"
#include "shell/ui/PlaceholderPage.h"
#include "shell/ui/WalkThroughRoutes.h"

void openShortcutSetupPage(QWidget *from, bool)
{
    navigatorOf(from)->push(new PlaceholderPage(QStringLiteral("Setup Shortcut Keys"),
                                                QStringLiteral("The shortcut page is not part of this build yet.")));
}

void openShortcutTutorialGuide(QWidget *from, bool)
{
    navigatorOf(from)->push(new PlaceholderPage(QStringLiteral("Shortcut Key Tutorial"),
                                                QStringLiteral("The shortcut guide is not part of this build yet.")));
}
