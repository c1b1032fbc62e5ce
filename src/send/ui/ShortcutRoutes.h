#pragma once

class ChannelEndpoint;
class Pages;
class QWidget;

// Opens the shortcut pages on the navigator that holds `from`; `pages` leads on from them.
namespace ShortcutRoutes {

// The Setup Shortcut Keys page; its Save hands the keys to the runner through `runnerChannel`.
// `openedFromSettings` is false on the new-user walk-through, where its Save leads on to the
// shortcut guide.
void openSetupPage(Pages &pages, ChannelEndpoint &runnerChannel, QWidget *from, bool openedFromSettings);
// The shortcut tutorial guide. `openedFromSettings` false: its "Continue" finishes the walk-through.
void openTutorialGuide(Pages &pages, QWidget *from, bool openedFromSettings);

} // namespace ShortcutRoutes
