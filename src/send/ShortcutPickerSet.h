#pragma once

#include "send/ShortcutPicker.h"

// The ten pickers of the shortcut setup, one per key of ShortcutKeySettings.
struct ShortcutPickerSet
{
    ShortcutPicker editorFilePicker;
    ShortcutPicker editorFolderPicker;
    ShortcutPicker fileContentPicker;
    ShortcutPicker folderContentPicker;
    ShortcutPicker filePathPicker;
    ShortcutPicker folderPathPicker;
    ShortcutPicker folderStructurePicker;
    ShortcutPicker snippetPicker;
    ShortcutPicker allCodePicker;
    ShortcutPicker selectedAndAllPicker;
};
