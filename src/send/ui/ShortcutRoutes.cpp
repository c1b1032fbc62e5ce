#include "send/ui/ShortcutRoutes.h"

#include "send/ShortcutKeySettingsStore.h"
#include "send/ui/ShortcutSetupPage.h"
#include "send/ui/TutorialGuide.h"
#include "shell/ui/Navigator.h"

namespace ShortcutRoutes {

void openSetupPage(Pages &pages, ChannelEndpoint &runnerChannel, QWidget *from, bool openedFromSettings)
{
    if (Navigator *navigator = navigatorOf(from))
        navigator->push(new ShortcutSetupPage(pages, runnerChannel, openedFromSettings));
}

void openTutorialGuide(Pages &pages, QWidget *from, bool openedFromSettings)
{
    // The guide explains the keys in force; there are none to explain before they are loaded.
    const std::optional<ShortcutKeySettings> keys = ShortcutKeySettingsStore::currentShortcutSettings();
    Navigator *navigator = navigatorOf(from);
    if (!keys || !navigator)
        return;
    navigator->push(new TutorialGuide(pages, *keys, openedFromSettings));
}

} // namespace ShortcutRoutes
