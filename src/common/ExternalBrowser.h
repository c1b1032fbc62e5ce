#pragma once

#include <QString>

// Opens a web address in the desktop's browser through xdg-open, the address as its one argument
// (no shell). A launch that fails, or an xdg-open that finds no browser, is only logged:
// "Could not launch " and the address.
class ExternalBrowser
{
public:
    static void open(const QString &url);

    // Tests put a stand-in for xdg-open here; "" restores it.
    static void setProgramForTesting(const QString &program);
};
