#pragma once

// Installs the browser at start-up: the loads of the default address and the AI service list
// that the home waits for, and the browser tab area the home page shows.
void installBrowserServices();
