/*
 * Gives each picker member of ShortcutPickerSet a short name as a ShortcutSetupForm::PickerField,
 * so tests can pass a picker by that name. Each constant holds the address of one
 * ShortcutPickerSet member; most drop the Picker suffix, and structure also drops the folder
 * prefix.
 */
#pragma once

#include "send/ShortcutSetupForm.h"

// The pickers of the shortcut setup by short names.
namespace ShortcutFields {
using Field = ShortcutSetupForm::PickerField;
inline constexpr Field editorFile = &ShortcutPickerSet::editorFilePicker;
inline constexpr Field editorFolder = &ShortcutPickerSet::editorFolderPicker;
inline constexpr Field fileContent = &ShortcutPickerSet::fileContentPicker;
inline constexpr Field folderContent = &ShortcutPickerSet::folderContentPicker;
inline constexpr Field filePath = &ShortcutPickerSet::filePathPicker;
inline constexpr Field folderPath = &ShortcutPickerSet::folderPathPicker;
inline constexpr Field structure = &ShortcutPickerSet::folderStructurePicker;
inline constexpr Field snippet = &ShortcutPickerSet::snippetPicker;
inline constexpr Field allCode = &ShortcutPickerSet::allCodePicker;
inline constexpr Field selectedAndAll = &ShortcutPickerSet::selectedAndAllPicker;
} // namespace ShortcutFields
