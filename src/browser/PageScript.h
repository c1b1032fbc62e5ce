#pragma once

#include <QString>
#include <functional>

class QObject;
class QTimer;

// The page script every chat tab runs: fetched, encrypted, from the web service at start and every
// six hours, and kept process-wide as `genericJS`. A failed or empty fetch keeps the previous
// script. Nothing here logs the script or the token.
class PageScript
{
public:
    static constexpr int kRefreshIntervalMs = 21600 * 1000;

    static QString genericJS();
    static void setGenericJSForTesting(const QString &script);

    // `done` (optional) runs once, on the UI thread, when the fetch has ended however it ended,
    // and only while `context` is alive.
    static void _fetchGenericJS(QObject *context = nullptr, std::function<void()> done = {});
    // A tab's copy: "var browserID = 0;" and "ping-pong" made the tab's own; "" without a script.
    static QString _buildJsForBrowser(int tabId);
    // (Re)starts `_jsRefreshTimer` under `owner`, which ends it by going away.
    static QTimer *startJsRefreshTimer(QObject *owner);
};
