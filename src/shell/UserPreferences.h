#pragma once

#include <QString>
#include <array>

enum class LocaleCode { en, tw, cn, es, hi, ar };
enum class GradientTheme { deepSpace, gray, midnightCity, titanium, metal, lightGray, lightPink, lightViolet, lightBlue, lightGreen };
enum class ThemeMode { system, light, dark };

struct Rgb
{
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

struct GradientThemeInfo
{
    GradientTheme value;
    const char *name;        // stored value name
    const char *displayName; // shown by the settings page
    Rgb start;
    Rgb end;
    ThemeMode mode;
};

// The user's language and appearance, process-wide, kept in "user_preference.json".
class UserPreferences
{
public:
    static inline LocaleCode language = LocaleCode::en;
    static inline bool isLanguageSelected = false;
    static inline double scaleFactor = 1.0;
    static inline GradientTheme gradientTheme = GradientTheme::midnightCity;
    static inline ThemeMode themeMode = ThemeMode::dark;
    static inline Rgb gradientStart{65, 67, 69};
    static inline Rgb gradientEnd{35, 37, 38};

    static constexpr const char *kFileName = "user_preference.json";
    static QByteArray defaultFileContent();

    // Fills the members from the file, or writes and uses the defaults. Returns false (with
    // `error`) only when the defaults could not be written; the members then hold the defaults.
    static bool load(QString *error = nullptr);
    static bool writeDefaults(const QString &path, QString *error = nullptr);
    // Only `language`, from the file as it stands; writes nothing, whatever the file holds.
    static void readLanguageOnly();
    static bool save(QString *error = nullptr);
    static void resetToDefaults();

    static void applyGradientColours();

    static QString currentLanguageCode(); // "eng", "tw", "cn", "es", "hi", "ar"
    static QString languageName(LocaleCode code);

    static const std::array<GradientThemeInfo, 10> &gradientThemes();
    static const GradientThemeInfo &info(GradientTheme theme);

    static QString localeName(LocaleCode code);
    static bool localeFromName(const QString &name, LocaleCode *out);
    static QString themeModeText(ThemeMode mode); // "ThemeMode.dark"
    static bool themeModeFromText(const QString &text, ThemeMode *out);
    static bool gradientFromName(const QString &name, GradientTheme *out); // former names included
};
