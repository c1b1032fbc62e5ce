#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// Colours and text styles of the light or dark theme at the current UI scale.
struct ThemeData
{
    bool dark = true;
    QColor primary, onPrimary, primaryContainer, secondaryContainer, tertiaryContainer;
    QColor surface, onSurface, surfaceContainer, surfaceContainerHigh, outline, outlineVariant;
    QColor error, onError, success;
    QColor hover, highlight, splash;
    QColor iconColor;
    QColor dialogBackground, tileBackground;
    double iconSize = 20;
    QFont titleLarge, titleMedium, bodyLarge, bodyMedium, bodySmall, tooltip;
    QColor textColor;
};

class Theme
{
public:
    // The theme in force: dark or light by UserPreferences::themeMode (system follows the platform).
    static const ThemeData &current();
    static const ThemeData &light();
    static const ThemeData &dark();

    // Recomputes UiMetrics from the scale and rebuilds both themes, then applies the one in force
    // to the application (palette, font, style sheet).
    static void applyScaleAndThemes();
    static void applyToApplication();

    static QColor rgba(int r, int g, int b, double opacity = 1.0);
    static QString css(const QColor &c); // "rgba(r,g,b,a)"
    static QFont font(double pixelSize, bool bold = false);
};
