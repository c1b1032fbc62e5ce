#pragma once

#include <QString>
#include <QUrl>

// What a tab does with a navigation before it happens. The web schemes load; the app's own
// notifier address ("my-app://notifier/<json>") is only logged; every other scheme would hand the
// address to another program, which the user is asked about first.
class NavigationPolicy
{
public:
    enum class Decision { allow, cancel, notifier, askBeforeOpening };

    static Decision decide(const QUrl &url);

    // The log line for a notifier address: "Data via URL: " + the decoded JSON, or
    // "Error parsing URL data: " + the error.
    static QString notifierLogText(const QUrl &url);
};
