#include "shell/Translate.h"

#include "common/LogCategories.h"
#include "shell/UserPreferences.h"
#include "texts/UiTextTable.h"

QString translate(const QString &english)
{
    const UiTextEntry *entry = UiTextTable::find(english);
    if (!entry) {
        qCDebug(lcShell).noquote() << QStringLiteral("❌ 5349587 ERROR: Text not found in dictionary: \"") + english +
                                          QLatin1Char('"');
        return english;
    }
    const LocaleCode language = UserPreferences::language;
    if (language == LocaleCode::en)
        return entry->english();
    const QString text = entry->text(UserPreferences::currentLanguageCode());
    if (text.isEmpty()) {
        qCDebug(lcShell).noquote() << QStringLiteral("⚠️ Empty ") + UserPreferences::languageName(language) +
                                          QStringLiteral(" translation for: \"") + english + QLatin1Char('"');
        return entry->english();
    }
    return text;
}

QString fillPlaceholders(const QString &text, const QList<QPair<QString, QString>> &values)
{
    if (values.isEmpty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        bool replaced = false;
        for (const auto &[placeholder, value] : values) {
            if (!placeholder.isEmpty() && QStringView(text).mid(i).startsWith(placeholder)) {
                out += value;
                i += placeholder.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text.at(i++);
    }
    return out;
}

QString fillInOrder(const QString &text, const QString &placeholder, const QStringList &values)
{
    QString out;
    out.reserve(text.size());
    qsizetype next = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (next < values.size() && !placeholder.isEmpty() && QStringView(text).mid(i).startsWith(placeholder)) {
            out += values.at(next++);
            i += placeholder.size();
        } else {
            out += text.at(i++);
        }
    }
    return out;
}
