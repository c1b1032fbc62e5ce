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

QString leftToRight(const QString &text)
{
    if (UserPreferences::language != LocaleCode::ar || text.isEmpty())
        return text;
    return QChar(0x2066) + text + QChar(0x2069);
}

QString translateMessage(const QString &message)
{
    // The fragments the core puts before a path; each is a row of the text table with "%v".
    static const QStringList s_fragments = {
        QStringLiteral("Cannot write file %v"),
        QStringLiteral("Cannot create file %v"),
        QStringLiteral("Cannot create folder %v"),
        QStringLiteral("Cannot create the folder %v"),
        QStringLiteral("Cannot write %v"),
        QStringLiteral("Cannot replace %v"),
        QStringLiteral("The backup archive is damaged at %v"),
        QStringLiteral("A recorded path lies outside the backed-up folders and files: %v"),
    };
    const QString separator = QStringLiteral(": ");
    for (const QString &fragment : s_fragments) {
        const QStringView prefix = QStringView(fragment).chopped(2);
        if (!message.startsWith(prefix))
            continue;
        QString path = message.mid(prefix.size());
        QString reason;
        // The system's reason follows the path after ": " (its own words hold none); a fragment
        // that ends with ": " takes the rest whole.
        const qsizetype split = prefix.endsWith(separator) ? -1 : path.lastIndexOf(separator);
        if (split > 0) {
            // The system's words stay as they are; a reason of the program's own is a text of the table.
            reason = separator + translate(path.mid(split + separator.size()));
            path.truncate(split);
        }
        return fillPlaceholder(translate(fragment), QStringLiteral("%v"), leftToRight(path)) + reason;
    }
    return message;
}
