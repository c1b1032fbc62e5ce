#pragma once

#include <QString>
#include <optional>

// One AI chat service of the built-in list.
struct AiPlatform
{
    QString name;
    QString startUrl;               // empty for the app's own entry
    std::optional<QString> iconSvg; // none when the icon asset could not be read
    bool hovered = false;           // only the start page's copies change it
};
