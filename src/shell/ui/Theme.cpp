#include "shell/ui/Theme.h"

#include "shell/UiMetrics.h"
#include "shell/UserPreferences.h"
#include "shell/ui/UiKit.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>

namespace {
ThemeData s_light;
ThemeData s_dark;
bool s_built = false;

ThemeData buildTheme(bool dark, double s)
{
    ThemeData t;
    t.dark = dark;
    if (!dark) {
        t.primary = Theme::rgba(33, 150, 243);
        t.onPrimary = Qt::white;
        t.primaryContainer = Qt::white;
        t.secondaryContainer = Qt::white;
        t.tertiaryContainer = Theme::rgba(227, 227, 227, 0.5);
        t.surface = Qt::transparent;
        t.onSurface = Theme::rgba(43, 46, 72);
        t.surfaceContainer = Qt::white;
        t.surfaceContainerHigh = Theme::rgba(255, 255, 255, 0.5);
        t.outline = Theme::rgba(93, 99, 152);
        t.outlineVariant = Theme::rgba(196, 198, 208);
        t.hover = Theme::rgba(33, 150, 243, 0.10);
        t.highlight = Theme::rgba(33, 150, 243, 0.20);
        t.splash = Theme::rgba(33, 150, 243, 0.25);
        t.iconColor = Theme::rgba(0, 0, 0, 0.87);
        t.textColor = Theme::rgba(43, 46, 72);
        t.dialogBackground = Qt::white;
        t.tileBackground = Qt::white;
        t.error = Theme::rgba(186, 26, 26);
        t.onError = Qt::white;
    } else {
        t.primary = Theme::rgba(100, 181, 246);
        t.onPrimary = Theme::rgba(48, 55, 60);
        t.primaryContainer = Theme::rgba(48, 55, 60);
        t.secondaryContainer = Qt::white;
        t.tertiaryContainer = Theme::rgba(24, 24, 24, 0.25);
        t.surface = Qt::transparent;
        t.onSurface = Qt::white;
        t.surfaceContainer = Theme::rgba(24, 24, 24, 0.25);
        t.surfaceContainerHigh = Theme::rgba(24, 24, 24, 0.25);
        t.outline = Theme::rgba(160, 160, 160);
        t.outlineVariant = Theme::rgba(68, 71, 78);
        t.hover = Theme::rgba(100, 181, 246, 0.10);
        t.highlight = Theme::rgba(100, 181, 246, 0.25);
        t.splash = Theme::rgba(100, 181, 246, 0.40);
        t.iconColor = Theme::rgba(225, 225, 225);
        t.textColor = Qt::white;
        t.dialogBackground = Theme::rgba(48, 55, 60);
        t.tileBackground = Theme::rgba(24, 24, 24, 0.25);
        t.error = Theme::rgba(255, 180, 171);
        t.onError = Theme::rgba(105, 0, 5);
    }
    // Dark enough for white text at 4.5:1.
    t.success = Theme::rgba(46, 125, 50);
    t.iconSize = 20 * s;
    t.titleLarge = Theme::font(31 * s, true);
    t.titleMedium = Theme::font(19 * s, true);
    t.bodyLarge = Theme::font(21 * s);
    t.bodyMedium = Theme::font(16 * s);
    t.bodySmall = Theme::font(14 * s);
    t.tooltip = Theme::font(14 * s);
    return t;
}

// The style draws a radio button's ring from the window colour, which is transparent here: on the
// dark theme the ring all but vanishes. Drawn from the theme's outline and primary colours instead.
QString radioSheet(const ThemeData &t)
{
    const QString size = QString::number(UiMetrics::px(16));
    const QString ring = QString::number(qMax(1, UiMetrics::px(2)));
    const QString round = QString::number(UiMetrics::px(10));
    QColor faded = t.outline;
    faded.setAlphaF(0.38f);
    return QStringLiteral("QRadioButton::indicator { width: %1px; height: %1px; border-radius: %3px;"
                          "  border: %2px solid %4; background: transparent; }"
                          "QRadioButton::indicator:checked { border-color: %5; background: qradialgradient(cx:0.5,"
                          "  cy:0.5, radius:0.5, fx:0.5, fy:0.5, stop:0 %5, stop:0.55 %5, stop:0.6 transparent); }"
                          "QRadioButton::indicator:disabled { border-color: %6; }"
                          "QRadioButton::indicator:checked:disabled { background: qradialgradient(cx:0.5, cy:0.5,"
                          "  radius:0.5, fx:0.5, fy:0.5, stop:0 %6, stop:0.55 %6, stop:0.6 transparent); }")
        .arg(size, ring, round, Theme::css(t.outline), Theme::css(t.primary), Theme::css(faded));
}

// Scroll bars thin and without arrow buttons; tooltips square, since a window manager without a
// compositor paints the corners behind a rounded window dark.
QString chromeSheet(const ThemeData &t)
{
    const QColor handle = t.dark ? Theme::rgba(255, 255, 255, 0.30) : Theme::rgba(0, 0, 0, 0.30);
    const QColor handleHover = t.dark ? Theme::rgba(255, 255, 255, 0.50) : Theme::rgba(0, 0, 0, 0.50);
    const QString thin = QString::number(UiMetrics::px(8));
    const QString radius = QString::number(UiMetrics::px(4));
    const QString length = QString::number(UiMetrics::px(24));
    return QStringLiteral(
               "QToolTip { border-radius: 0px; }"
               "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; border: none; }"
               "QScrollBar:horizontal { background: transparent; height: %1px; margin: 0; border: none; }"
               "QScrollBar::handle { background: %2; border-radius: %3px; }"
               "QScrollBar::handle:hover { background: %4; }"
               "QScrollBar::handle:vertical { min-height: %5px; }"
               "QScrollBar::handle:horizontal { min-width: %5px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
               .arg(thin, Theme::css(handle), radius, Theme::css(handleHover), length) +
           radioSheet(t);
}

void ensureBuilt()
{
    if (!s_built) {
        s_light = buildTheme(false, UserPreferences::scaleFactor);
        s_dark = buildTheme(true, UserPreferences::scaleFactor);
        s_built = true;
    }
}
} // namespace

QColor Theme::rgba(int r, int g, int b, double opacity)
{
    QColor c(r, g, b);
    c.setAlphaF(float(opacity));
    return c;
}

QString Theme::css(const QColor &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QFont Theme::font(double pixelSize, bool bold)
{
    QFont f(QStringLiteral("Roboto"));
    // Scripts Roboto lacks (CJK, Devanagari, Arabic) fall back to the Noto families.
    f.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Sans"), QStringLiteral("Noto Sans CJK TC"),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans Devanagari"),
                   QStringLiteral("Noto Sans Arabic"), QStringLiteral("Noto Naskh Arabic")});
    f.setPixelSize(qMax(1, int(pixelSize + 0.5)));
    f.setBold(bold);
    return f;
}

const ThemeData &Theme::light()
{
    ensureBuilt();
    return s_light;
}

const ThemeData &Theme::dark()
{
    ensureBuilt();
    return s_dark;
}

const ThemeData &Theme::current()
{
    switch (UserPreferences::themeMode) {
    case ThemeMode::light:
        return light();
    case ThemeMode::dark:
        return dark();
    case ThemeMode::system:
        break;
    }
    const bool systemDark = qApp && qApp->style()->standardPalette().color(QPalette::Window).lightness() < 128;
    return systemDark ? dark() : light();
}

void Theme::applyScaleAndThemes()
{
    UiMetrics::apply(UserPreferences::scaleFactor);
    s_light = buildTheme(false, UserPreferences::scaleFactor);
    s_dark = buildTheme(true, UserPreferences::scaleFactor);
    s_built = true;
    applyToApplication();
    UiKit::installAccessibleKit();
}

void Theme::applyToApplication()
{
    if (!qApp)
        return;
    const ThemeData &t = current();
    QPalette p = qApp->palette();
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::WindowText, t.textColor);
    p.setColor(QPalette::Text, t.textColor);
    p.setColor(QPalette::ButtonText, t.textColor);
    p.setColor(QPalette::Base, t.dark ? Theme::rgba(40, 44, 48) : QColor(Qt::white));
    p.setColor(QPalette::AlternateBase, t.surfaceContainer);
    p.setColor(QPalette::Button, t.dark ? Theme::rgba(48, 55, 60) : QColor(Qt::white));
    p.setColor(QPalette::Highlight, t.primary);
    p.setColor(QPalette::HighlightedText, t.onPrimary);
    p.setColor(QPalette::ToolTipBase, t.primaryContainer);
    p.setColor(QPalette::ToolTipText, t.textColor);
    p.setColor(QPalette::PlaceholderText, t.outline);
    p.setColor(QPalette::Link, t.primary);
    qApp->setPalette(p);
    qApp->setFont(t.bodyMedium);

    const int r16 = UiMetrics::px(16);
    const QString sheet =
        QStringLiteral(
            "QToolTip { color: %1; background: %2; border: 1px solid %3; border-radius: %4px; padding: %5px %6px; }"
            "QPushButton[filled=\"true\"] { background: %7; color: %8; font-weight: bold; border: none;"
            "  border-radius: %9px; padding: %10px %11px; }"
            "QPushButton[filled=\"true\"]:hover { background: %12; }"
            "QPushButton[filled=\"true\"]:disabled { background: %13; }"
            "QPushButton[outlined=\"true\"] { background: transparent; color: %7; font-weight: bold;"
            "  border: 1px solid %14; border-radius: %9px; padding: %10px %11px; }"
            "QPushButton[outlined=\"true\"]:hover { background: %15; }"
            "QToolButton { border: none; border-radius: %16px; background: transparent; }"
            "QToolButton:hover { background: %15; }"
            "QToolButton:pressed { background: %17; }"
            "QToolButton:checked { background: %17; }"
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
            "QDialog { background: %18; }"
            "QMenu { background: %18; color: %1; border: 1px solid %14; }"
            "QMenu::item:selected { background: %17; }"
            "QLineEdit, QTextEdit, QPlainTextEdit { border: 1px solid %14; border-radius: 6px; padding: 4px;"
            "  selection-background-color: %7; }")
            .arg(css(t.textColor), css(t.primaryContainer), css(t.outlineVariant), QString::number(r16),
                 QString::number(UiMetrics::px(8)), QString::number(r16), css(t.primary), css(t.onPrimary),
                 QString::number(UiMetrics::px(20)))
            .arg(QString::number(UiMetrics::px(12)), QString::number(UiMetrics::px(24)), css(t.primary.lighter(110)),
                 css(t.outline), css(t.outline), css(t.hover), QString::number(UiMetrics::px(6)), css(t.highlight),
                 css(t.dialogBackground));
    qApp->setStyleSheet(sheet + chromeSheet(t));
}
