#pragma once

class QWidget;

// Pages of the shortcut set-up and of the new-user walk-through, opened from several places
// (the settings page, the tutorial page, the shortcut page's Save). Each pushes its page on the
// navigator that holds `from`.

// The Setup Shortcut Keys page. `openedFromSettings` is false on the new-user walk-through, where
// its Save leads on to the shortcut guide.
void openShortcutSetupPage(QWidget *from, bool openedFromSettings);
// The shortcut tutorial guide. `openedFromSettings` false: its "Continue" runs finishTutorial.
void openShortcutTutorialGuide(QWidget *from, bool openedFromSettings);
// Ends the new-user walk-through: reports the tried guidance and, on success, shows the account
// page over `context`'s navigator; on failure the user stays where they are.
void finishTutorial(QWidget *context);
