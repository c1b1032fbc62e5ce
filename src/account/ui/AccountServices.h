#pragma once

// Installs the account side at start-up: the version check, the pages of the road to the home
// layout (language, update required, sign-in, and the tutorial's stand-in), and the home
// sidebar's user entry.
void installAccountServices();
