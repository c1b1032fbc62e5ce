#pragma once

// Installs the apply side's start-up loads (reload and fast commands, insert settings, action
// history) and the tab hook that drops a tab from the reload commands. Called once at start-up.
void installApplyServices();
