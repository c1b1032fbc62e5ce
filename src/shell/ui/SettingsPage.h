#pragma once

#include "shell/UserPreferences.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

// What the settings page reaches outside the shell; the composition root fills it.
struct SettingsPageServices
{
    struct CookieOutcome
    {
        // `requested`: the store was asked and tells no outcome of its own.
        enum Kind { cleared, requested, failed, raised } kind = cleared;
        QString error; // for `raised`
    };
    // Deletes every cookie of the browser's shared profile and reports how it went.
    std::function<void(std::function<void(CookieOutcome)> done)> clearAllCookies;
    // Whether the shortcut keys have been read (the guide shows them).
    std::function<bool()> shortcutSettingsLoaded;
    // Push the shortcut set-up page / the shortcut guide, opened from the settings.
    std::function<void(QWidget *from)> openShortcutSetup;
    std::function<void(QWidget *from)> openShortcutGuide;
};

// Language, theme and font size (each applied at once, everywhere), the tutorials, the shortcut
// keys, the browser's cookies and the program's version, one row each.
class SettingsPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsPage(SettingsPageServices services, QWidget *parent = nullptr);

    static const QList<double> &fontSizeOptions();
    // The option closest to `scale`; a tie goes to the larger option.
    static double nearestScaleOption(double scale);

    LocaleCode languageChoice() const { return m_languageChoice; }
    GradientTheme themeChoice() const { return m_themeChoice; }
    double scaleChoice() const { return m_scaleChoice; }

    void changeLanguage(LocaleCode code);
    void changeGradientTheme(GradientTheme theme);
    void changeScaleFactor(double value);
    void clearAllCookies();
    void viewShortcutGuide();

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslate();
    void showChoices();

    SettingsPageServices m_services;
    LocaleCode m_languageChoice;
    GradientTheme m_themeChoice;
    double m_scaleChoice;

    QLabel *m_title = nullptr;
    QList<QPair<QLabel *, const char *>> m_rowTitles;
    QList<QPair<QPushButton *, const char *>> m_buttons;
    QComboBox *m_language = nullptr;
    QComboBox *m_theme = nullptr;
    QComboBox *m_fontSize = nullptr;
};
