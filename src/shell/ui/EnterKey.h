#pragma once

class QObject;

// Enter and keypad Enter press the focused button, tile or chip, as Space does. Qt's own buttons
// take Enter only as a dialog's default; ours live on pages and overlays as well. A question that
// deletes or overwrites opens with Cancel focused, so Enter there still means Cancel.
namespace EnterKey {

// Watches the application's key presses.
void install(QObject *application);

} // namespace EnterKey
