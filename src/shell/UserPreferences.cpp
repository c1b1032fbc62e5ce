#include "shell/UserPreferences.h"

#include "common/DataFolder.h"
#include "common/JsonFile.h"
#include "common/LogCategories.h"

#include <QList>
#include <QPair>
#include <cmath>

namespace {
const std::array<const char *, 6> kLocaleNames = {"en", "tw", "cn", "es", "hi", "ar"};

struct LoadError
{
    QString text;
};

QString typeError(const char *key)
{
    return QStringLiteral("type error for key ") + QLatin1String(key);
}
} // namespace

const std::array<GradientThemeInfo, 10> &UserPreferences::gradientThemes()
{
    static const std::array<GradientThemeInfo, 10> s_themes = {{
        {GradientTheme::deepSpace, "deepSpace", "Deep Space", {67, 67, 67}, {0, 0, 0}, ThemeMode::dark},
        {GradientTheme::gray, "gray", "Gray", {127, 127, 127}, {71, 71, 71}, ThemeMode::dark},
        {GradientTheme::midnightCity, "midnightCity", "Midnight City", {65, 67, 69}, {35, 37, 38}, ThemeMode::dark},
        {GradientTheme::titanium, "titanium", "Titanium", {133, 147, 152}, {40, 48, 72}, ThemeMode::dark},
        {GradientTheme::metal, "metal", "Metal", {72, 85, 99}, {41, 50, 60}, ThemeMode::dark},
        {GradientTheme::lightGray, "lightGray", "Light Gray", {242, 242, 242}, {216, 216, 216}, ThemeMode::light},
        {GradientTheme::lightPink, "lightPink", "Light Pink", {242, 242, 242}, {255, 197, 254}, ThemeMode::light},
        {GradientTheme::lightViolet, "lightViolet", "Light Violet", {242, 242, 242}, {192, 193, 253}, ThemeMode::light},
        {GradientTheme::lightBlue, "lightBlue", "Light Blue", {242, 242, 242}, {150, 178, 255}, ThemeMode::light},
        {GradientTheme::lightGreen, "lightGreen", "Light Green", {242, 242, 242}, {205, 255, 180}, ThemeMode::light},
    }};
    return s_themes;
}

const GradientThemeInfo &UserPreferences::info(GradientTheme theme)
{
    return gradientThemes()[size_t(theme)];
}

QByteArray UserPreferences::defaultFileContent()
{
    return QByteArrayLiteral(
        R"({"isLanguageSelected":false,"language":"en","scaleFactor":1.0,"gradientTheme":"midnightCity","themeMode":"ThemeMode.dark"})");
}

QString UserPreferences::localeName(LocaleCode code)
{
    return QLatin1String(kLocaleNames[size_t(code)]);
}

bool UserPreferences::localeFromName(const QString &name, LocaleCode *out)
{
    for (size_t i = 0; i < kLocaleNames.size(); ++i) {
        if (name == QLatin1String(kLocaleNames[i])) {
            *out = LocaleCode(i);
            return true;
        }
    }
    return false;
}

QString UserPreferences::themeModeText(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("ThemeMode.system");
    case ThemeMode::light:
        return QStringLiteral("ThemeMode.light");
    case ThemeMode::dark:
        break;
    }
    return QStringLiteral("ThemeMode.dark");
}

bool UserPreferences::themeModeFromText(const QString &text, ThemeMode *out)
{
    for (ThemeMode m : {ThemeMode::system, ThemeMode::light, ThemeMode::dark}) {
        if (text == themeModeText(m)) {
            *out = m;
            return true;
        }
    }
    return false;
}

bool UserPreferences::gradientFromName(const QString &stored, GradientTheme *out)
{
    static const QList<QPair<QString, QString>> former = {
        {QStringLiteral("rain"), QStringLiteral("gray")},         {QStringLiteral("charm"), QStringLiteral("metal")},
        {QStringLiteral("white"), QStringLiteral("lightGray")},   {QStringLiteral("pink"), QStringLiteral("lightPink")},
        {QStringLiteral("violet"), QStringLiteral("lightViolet")}, {QStringLiteral("blue"), QStringLiteral("lightBlue")},
        {QStringLiteral("green"), QStringLiteral("lightGreen")},
    };
    QString name = stored;
    for (const auto &[old, now] : former) {
        if (name == old) {
            name = now;
            break;
        }
    }
    for (const GradientThemeInfo &t : gradientThemes()) {
        if (name == QLatin1String(t.name)) {
            *out = t.value;
            return true;
        }
    }
    return false;
}

QString UserPreferences::currentLanguageCode()
{
    return language == LocaleCode::en ? QStringLiteral("eng") : localeName(language);
}

QString UserPreferences::languageName(LocaleCode code)
{
    switch (code) {
    case LocaleCode::tw:
        return QStringLiteral("Traditional Chinese");
    case LocaleCode::cn:
        return QStringLiteral("Simplified Chinese");
    case LocaleCode::es:
        return QStringLiteral("Spanish");
    case LocaleCode::hi:
        return QStringLiteral("Hindi");
    case LocaleCode::ar:
        return QStringLiteral("Arabic");
    case LocaleCode::en:
        break;
    }
    return QStringLiteral("English");
}

void UserPreferences::applyGradientColours()
{
    const GradientThemeInfo &t = info(gradientTheme);
    gradientStart = t.start;
    gradientEnd = t.end;
    themeMode = t.mode;
}

void UserPreferences::resetToDefaults()
{
    isLanguageSelected = false;
    language = LocaleCode::en;
    scaleFactor = 1.0;
    gradientTheme = GradientTheme::midnightCity;
    applyGradientColours();
}

bool UserPreferences::writeDefaults(const QString &path, QString *error)
{
    QString writeError;
    const bool ok = JsonFile::replaceWithDefaults(path, defaultFileContent()).succeeded(&writeError);
    resetToDefaults();
    if (!ok) {
        qCWarning(lcShell).noquote() << QStringLiteral("ERROR: Error creating default preferences: ") + writeError;
        if (error)
            *error = writeError;
    }
    return ok;
}

void UserPreferences::readLanguageOnly()
{
    const QString path = appDataFile(QLatin1String(kFileName));
    const JsonFile::ReadResult file = path.isEmpty() ? JsonFile::ReadResult() : JsonFile::read(path);
    LocaleCode code = LocaleCode::en;
    if (file.status == JsonFile::Status::Parsed && file.json.is_object()) {
        const auto it = file.json.find("language");
        if (it != file.json.end() && it->is_string())
            localeFromName(qstr(it->get<std::string>()), &code);
    }
    language = code;
}

bool UserPreferences::load(QString *error)
{
    QString folderError;
    const QString path = appDataFile(QLatin1String(kFileName), &folderError);
    if (path.isEmpty()) {
        resetToDefaults();
        qCWarning(lcShell).noquote() << QStringLiteral("ERROR: Error creating default preferences: ") + folderError;
        if (error)
            *error = folderError;
        return false;
    }
    const JsonFile::ReadResult file = JsonFile::read(path);
    if (file.status == JsonFile::Status::Missing || file.status == JsonFile::Status::Blank)
        return writeDefaults(path, error);

    try {
        if (file.status != JsonFile::Status::Parsed)
            throw LoadError{file.error};
        const OrderedJson &j = file.json;
        if (!j.is_object())
            throw LoadError{QStringLiteral("not an object")};

        auto field = [&j](const char *key) -> const OrderedJson * {
            const auto it = j.find(key);
            return (it == j.end() || it->is_null()) ? nullptr : &*it;
        };

        if (const OrderedJson *v = field("isLanguageSelected")) {
            if (!v->is_boolean())
                throw LoadError{typeError("isLanguageSelected")};
            isLanguageSelected = v->get<bool>();
        } else {
            isLanguageSelected = false;
        }

        language = LocaleCode::en;
        if (const OrderedJson *v = field("language")) {
            if (!v->is_string())
                throw LoadError{typeError("language")};
            LocaleCode code;
            if (localeFromName(qstr(v->get<std::string>()), &code))
                language = code;
        }

        scaleFactor = 1.0;
        if (const OrderedJson *v = field("scaleFactor")) {
            if (!v->is_number())
                throw LoadError{typeError("scaleFactor")};
            // A whole number such as 1 is accepted as 1.0; an absurd scale would make the UI unusable.
            const double s = v->get<double>();
            scaleFactor = (std::isfinite(s) && s >= 0.5 && s <= 3.0) ? s : 1.0;
        }

        QString gradientName = QStringLiteral("midnightCity");
        if (const OrderedJson *v = field("gradientTheme")) {
            if (!v->is_string())
                throw LoadError{typeError("gradientTheme")};
            gradientName = qstr(v->get<std::string>());
        }
        GradientTheme theme = GradientTheme::midnightCity;
        if (!gradientFromName(gradientName, &theme))
            theme = GradientTheme::midnightCity;
        gradientTheme = theme;
        applyGradientColours();

        if (const OrderedJson *v = field("themeMode")) {
            if (!v->is_string())
                throw LoadError{typeError("themeMode")};
            ThemeMode mode;
            if (themeModeFromText(qstr(v->get<std::string>()), &mode))
                themeMode = mode;
        }
        return true;
    } catch (const LoadError &e) {
        qCWarning(lcShell).noquote() << QStringLiteral("ERROR: Error loading user preferences: ") + e.text;
    } catch (const std::exception &e) {
        qCWarning(lcShell).noquote() << QStringLiteral("ERROR: Error loading user preferences: ") +
                                            QString::fromUtf8(e.what());
    }
    return writeDefaults(path, error);
}

bool UserPreferences::save(QString *error)
{
    QString folderError;
    const QString path = appDataFile(QLatin1String(kFileName), &folderError);
    QString writeError = folderError;
    bool ok = !path.isEmpty();
    if (ok) {
        OrderedJson j = OrderedJson::object();
        j["isLanguageSelected"] = isLanguageSelected;
        j["language"] = stdstr(localeName(language));
        j["scaleFactor"] = scaleFactor;
        j["gradientTheme"] = info(gradientTheme).name;
        j["themeMode"] = stdstr(themeModeText(themeMode));
        ok = JsonFile::write(path, j).succeeded(&writeError);
    }
    if (!ok) {
        qCWarning(lcShell).noquote() << QStringLiteral("ERROR: Error saving user preferences: ") + writeError;
        if (error)
            *error = writeError;
    }
    return ok;
}
