#pragma once

// Installs the apply side's start-up loads (reload and fast commands, insert settings, action
// history), the tab hook that drops a tab from the reload commands, and the writer of the answers
// the page bridge hands over. Called once at start-up.
void installApplyServices();
