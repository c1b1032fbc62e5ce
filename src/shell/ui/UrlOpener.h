#pragma once

#include <QDesktopServices>
#include <QUrl>
#include <functional>

// Opens a web address outside the program and says whether it could. Screens that open one take it
// in their constructor, so a test sees the address instead of a browser opening.
using UrlOpener = std::function<bool(const QUrl &)>;

// The desktop's browser.
inline bool openInDesktopBrowser(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
