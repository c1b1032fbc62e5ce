#pragma once

#include <QString>

// The tutorials page of the maker's web site in the current UI language:
// `webSiteUrl` + language value name ("en", "tw", "cn", "es", "hi", "ar") + "/tutorials.html".
QString tutorialsPageUrl();
// The host shown in the tutorial's reminder ("tavrelune.app").
QString webSiteHost();
// Opens tutorialsPageUrl() in the desktop's browser; a failure is only logged.
void openTutorialsPage();
