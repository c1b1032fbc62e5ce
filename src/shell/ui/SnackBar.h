#pragma once

#include <QString>

// 4-second messages at the bottom of the window, above every page. Shown while the home page or
// the navigator exists; dropped otherwise. The text is shown as given (callers translate).
void showErrorSnackBar(const QString &message);
// The same for a shorter or longer time.
void showErrorSnackBarFor(const QString &message, int durationMs);
void showSuccessSnackBar(const QString &message);
// An error on plain red (#F44336) in white, where a screen asks for that bar rather than the theme's.
void showRedSnackBar(const QString &message);
// In the usual neutral colours.
void showSnackBar(const QString &message);

class SnackBar
{
public:
    static constexpr int kDurationMs = 4000;
    // The text of the snack bar on screen, "" when none (for tests).
    static QString currentText();
    static bool currentIsError();
};
