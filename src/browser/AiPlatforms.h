#pragma once

#include "browser/AiPlatform.h"

#include <QList>
#include <QString>
#include <QUrl>

// The built-in AI chat services (`aiPlatforms`), the app's own entry last. Start addresses are
// settings; icons are SVG assets.
class AiPlatforms
{
public:
    // The current list; empty until load() has run. Replaced as a whole, never changed in place.
    static QList<AiPlatform> all();

    // Reads the icons and publishes the full list in one step.
    static void load();

    // Scheme "://" host, or "56348593 Invalid URL" when the text does not parse.
    static QString originLabel(const QString &url);

    // The first service with a start address whose origin equals that of `url`.
    static std::optional<AiPlatform> serviceFor(const QString &url);
    static bool isAiServiceUrl(const QString &url) { return !url.isEmpty() && serviceFor(url).has_value(); }

    // Whether `origin` is the https origin of a built-in service (camera and microphone are granted
    // to these without asking).
    static bool isTrustedMediaOrigin(const QUrl &origin);

    static void setForTesting(const QList<AiPlatform> &platforms);
};
