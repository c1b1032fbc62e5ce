#pragma once

class QWebEngineProfile;

// The one browser profile of the app, shared by every tab, the spare tab and the sign-in popups.
// It is named, so cookies and site storage are kept on disk (under the XDG data folder) and chat
// sites stay signed in across runs.
class WebProfile
{
public:
    static constexpr const char *kName = "tavrelune";
    static QWebEngineProfile *shared();
};
