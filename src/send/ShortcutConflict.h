#pragma once

#include "send/ShortcutPickerSet.h"

#include <QString>
#include <optional>

// Another key with the same text as the one under test.
struct ShortcutConflict
{
    QString message;
    const ShortcutPicker *picker = nullptr;

    // The editor keys are never compared against (so nothing conflicts with them), but an editor
    // picker under test is reported when a listed key has its text. While the two editor keys are
    // equal the folder content and path keys follow the file ones and are left out.
    static std::optional<ShortcutConflict> findShortcutConflict(const ShortcutPickerSet &pickers,
                                                                const ShortcutPicker &picker);
};
