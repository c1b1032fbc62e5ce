#pragma once

#include "shell/UserPreferences.h"

#include <QEvent>
#include <functional>

class QWidget;

// Language, theme and scale changes applied to the running program without re-creating any view:
// tabs keep their pages, trees their expansion, fields their half-typed text.
//
// A language change sets the layout direction (right to left for Arabic) and sends
// QEvent::LanguageChange through every window, so each view re-applies its texts in changeEvent.
// A theme or scale change rebuilds the themes, re-applies the application's palette, font and
// style sheet, and sends appearanceEvent() to every widget, deepest first, so views that keep
// colours, icons or sizes re-apply them before the views that hold them (the home) lay them out.
namespace LiveAppearance {

// Each sets the preference, saves it (a failed save is logged by the store) and applies it live.
// A value equal to the current one does nothing; returns whether it changed.
bool setLanguage(LocaleCode code);
bool setGradientTheme(GradientTheme theme);
bool setScaleFactor(double scale);

// Right to left for Arabic, left to right otherwise; Qt's own texts in the UI language.
void applyLayoutDirection();
void broadcastLanguageChange();

QEvent::Type appearanceEvent();

// Runs `apply` whenever the language (or the theme and scale) changes, for as long as `widget`
// lives. For views that keep a text or a colour of their own.
void onLanguageChange(QWidget *widget, std::function<void()> apply);
void onAppearanceChange(QWidget *widget, std::function<void()> apply);

} // namespace LiveAppearance
