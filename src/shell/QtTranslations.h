#pragma once

#include "shell/UserPreferences.h"

#include <QString>

// Qt's own texts (the file and folder pickers' "Look in", "Directory", "Cancel", …) in the UI
// language, from Debian's qtbase_<lang> catalogues. A language without one (Hindi) keeps
// Qt's English.
namespace QtTranslations {

// Qt's catalogue name for a UI language ("qtbase_zh_TW", "qtbase_es", …); "" when there is none.
QString catalogueName(LocaleCode code);

// Loads the catalogue of `code` into the application's one Qt translator, installing it on first
// use. Switching catalogues later posts no language change of its own: the caller's broadcast
// reaches the open dialogs. Returns whether a catalogue is in use.
bool use(LocaleCode code);

} // namespace QtTranslations
