#pragma once

#include <QString>
#include <QStringList>

// Decides how a page's request for a new window is shown: sign-ins (identity-provider hosts and
// sign-in paths) and windows without an address stay popups inside the tab, so the opener keeps
// its handle on them; everything else becomes a tab of its own.
class NewWindowPolicy
{
public:
    static bool shouldOpenAsNewTab(const QString &address);

    static const QStringList &authPathMarkers();
    // The identityProviderHosts setting.
    static QStringList identityProviderHosts();
};
