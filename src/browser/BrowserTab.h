#pragma once

#include <QString>

// One tab as the tab manager keeps it: what its page was opened with and its pin state at creation.
// The header's changing state is a TabHeaderState.
struct BrowserTab
{
    int id = 0;
    bool showStartPage = true;
    QString initialUrl; // "" when opened without an address
    bool pinned = false;
    QString label;
};
