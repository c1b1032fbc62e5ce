#pragma once

#include "common/JsonFile.h"

#include <QString>
#include <QStringList>

enum class ScrollToFileExtensionMode { onlyAllow, onlyBan };

// The extension filter as stored in extension_settings.json. Entries are lower-case extensions
// without the dot, "*" (every extension) or "#" (a name without a dot).
struct ExtensionSettings
{
    QStringList allowedExtensions;
    QStringList bannedExtensions;
    ScrollToFileExtensionMode mode = ScrollToFileExtensionMode::onlyAllow;

    static const QStringList &defaultAllowedExtensions();
    static const QStringList &defaultBannedExtensions();
    static ExtensionSettings defaults();

    // Throws std::runtime_error when a list is not a list of texts.
    static ExtensionSettings fromJson(const OrderedJson &json);
    OrderedJson toJson() const;

    static QString modeName(ScrollToFileExtensionMode mode);
};
