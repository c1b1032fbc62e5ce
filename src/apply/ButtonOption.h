#pragma once

#include <QString>
#include <array>

// The state of one recorded file change.
enum class ButtonOption {
    none,    // no action possible
    update,  // pending overwrite of an existing file
    updated, // the overwrite was written
    create,  // pending creation of a missing file
    created, // the creation was written
};

inline QString buttonOptionName(ButtonOption option)
{
    static const std::array<const char *, 5> names{"none", "update", "updated", "create", "created"};
    return QLatin1String(names[size_t(option)]);
}

// The first value whose name equals `name`; `none` for anything else.
inline ButtonOption buttonOptionFromName(const QString &name)
{
    for (ButtonOption option : {ButtonOption::none, ButtonOption::update, ButtonOption::updated, ButtonOption::create,
                                ButtonOption::created}) {
        if (buttonOptionName(option) == name)
            return option;
    }
    return ButtonOption::none;
}
