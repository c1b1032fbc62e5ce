#include "send/ShortcutKeySettings.h"

#include <array>
#include <utility>

namespace {
using Field = QString ShortcutKeySettings::*;

// JSON keys in file order.
const std::array<std::pair<const char *, Field>, 10> kFields{{
    {"editorFileShortcut", &ShortcutKeySettings::editorFileShortcut},
    {"editorFolderShortcut", &ShortcutKeySettings::editorFolderShortcut},
    {"preferredFileContentShortcut", &ShortcutKeySettings::preferredFileContentShortcut},
    {"preferredFolderContentShortcut", &ShortcutKeySettings::preferredFolderContentShortcut},
    {"preferredFilePathShortcut", &ShortcutKeySettings::preferredFilePathShortcut},
    {"preferredFolderPathShortcut", &ShortcutKeySettings::preferredFolderPathShortcut},
    {"preferredFolderStructureShortcut", &ShortcutKeySettings::preferredFolderStructureShortcut},
    {"preferredSnippetShortcut", &ShortcutKeySettings::preferredSnippetShortcut},
    {"preferredAllCodeShortcut", &ShortcutKeySettings::preferredAllCodeShortcut},
    {"preferredSelectedAndAllCodeShortcut", &ShortcutKeySettings::preferredSelectedAndAllCodeShortcut},
}};
} // namespace

const ShortcutKeySettings &ShortcutKeySettings::defaultShortcutSettings()
{
    static const ShortcutKeySettings s_defaults{
        QStringLiteral("Alt + Shift + C"), QStringLiteral("Alt + Shift + C"), QStringLiteral("Alt + 1"),
        QStringLiteral("Alt + 1"),         QStringLiteral("Alt + 2"),         QStringLiteral("Alt + 2"),
        QStringLiteral("Alt + 3"),         QStringLiteral("Ctrl + 3"),        QStringLiteral("Ctrl + 4"),
        QStringLiteral("Ctrl + 5"),
    };
    return s_defaults;
}

std::optional<ShortcutKeySettings> ShortcutKeySettings::fromJson(const OrderedJson &object, QString *error)
{
    ShortcutKeySettings settings = defaultShortcutSettings();
    if (!object.is_object()) {
        if (error)
            *error = QStringLiteral("Invalid JSON structure");
        return std::nullopt;
    }
    for (const auto &[key, field] : kFields) {
        const auto it = object.find(key);
        if (it == object.end() || it->is_null())
            continue;
        if (!it->is_string()) {
            if (error)
                *error = QStringLiteral("type error: ") + QLatin1String(key) + QStringLiteral(" is not a string");
            return std::nullopt;
        }
        settings.*field = qstr(it->get<std::string>());
    }
    return settings;
}

OrderedJson ShortcutKeySettings::toJson() const
{
    OrderedJson json = OrderedJson::object();
    for (const auto &[key, field] : kFields)
        json[key] = stdstr(this->*field);
    return json;
}
