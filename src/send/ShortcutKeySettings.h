#pragma once

#include "common/JsonFile.h"

#include <QString>
#include <optional>

// The ten shortcut key texts ("" for a key that is not used). A value: an update replaces it whole.
struct ShortcutKeySettings
{
    QString editorFileShortcut;
    QString editorFolderShortcut;
    QString preferredFileContentShortcut;
    QString preferredFolderContentShortcut;
    QString preferredFilePathShortcut;
    QString preferredFolderPathShortcut;
    QString preferredFolderStructureShortcut;
    QString preferredSnippetShortcut;
    QString preferredAllCodeShortcut;
    QString preferredSelectedAndAllCodeShortcut;

    static const ShortcutKeySettings &defaultShortcutSettings();

    // A missing key or null takes its default, a string is taken as it stands; any other value
    // gives none with `error` set.
    static std::optional<ShortcutKeySettings> fromJson(const OrderedJson &object, QString *error = nullptr);
    // The ten keys in their fixed order.
    OrderedJson toJson() const;

    bool operator==(const ShortcutKeySettings &other) const = default;
};
