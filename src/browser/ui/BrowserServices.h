#pragma once

// Installs the browser's hooks at start-up: the page script, the page bridge and the tab widgets.
void installBrowserServices();
