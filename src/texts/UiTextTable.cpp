#include "texts/UiTextTable.h"

#include "common/JsonFile.h"
#include "common/LogCategories.h"

#include <QFile>
#include <QHash>
#include <optional>

namespace {
struct Table
{
    QList<UiTextEntry> entries;
    QHash<QString, qsizetype> firstIndex; // English text → first row, so lookups stay O(1)
};

std::optional<Table> &table()
{
    static std::optional<Table> s_table;
    return s_table;
}

Table build(QList<UiTextEntry> entries)
{
    Table t;
    t.entries = std::move(entries);
    t.firstIndex.reserve(t.entries.size());
    for (qsizetype i = 0; i < t.entries.size(); ++i) {
        if (!t.firstIndex.contains(t.entries[i].english()))
            t.firstIndex.insert(t.entries[i].english(), i);
    }
    return t;
}

const Table &loaded()
{
    if (!table()) {
        QFile file(QStringLiteral(":/texts/ui_texts.json"));
        QList<UiTextEntry> entries;
        if (file.open(QIODevice::ReadOnly)) {
            QString error;
            entries = UiTextTable::parse(file.readAll(), &error);
            if (!error.isEmpty())
                qCWarning(lcTexts).noquote() << QStringLiteral("UI text table: ") + error;
        }
        table() = build(std::move(entries));
    }
    return *table();
}
} // namespace

const std::array<const char *, UiTextEntry::kLanguageCount> &UiTextEntry::codes()
{
    static const std::array<const char *, kLanguageCount> s_codes = {"eng", "tw", "cn", "es", "hi", "ar"};
    return s_codes;
}

QString UiTextEntry::text(const QString &code) const
{
    for (int i = 0; i < kLanguageCount; ++i) {
        if (code == QLatin1String(codes()[i]))
            return m_texts[i];
    }
    return {};
}

const QList<UiTextEntry> &UiTextTable::entries()
{
    return loaded().entries;
}

const UiTextEntry *UiTextTable::find(const QString &english)
{
    const Table &t = loaded();
    const auto it = t.firstIndex.constFind(english);
    return it == t.firstIndex.cend() ? nullptr : &t.entries[*it];
}

QList<UiTextEntry> UiTextTable::parse(const QByteArray &json, QString *error)
{
    QList<UiTextEntry> out;
    bool ok = false;
    const OrderedJson root = JsonFile::parse(json, error, &ok);
    if (!ok || !root.is_array()) {
        if (error && error->isEmpty())
            *error = QStringLiteral("not a list of rows");
        return out;
    }
    out.reserve(qsizetype(root.size()));
    for (const OrderedJson &row : root) {
        std::array<QString, UiTextEntry::kLanguageCount> texts;
        if (row.is_array()) {
            for (size_t i = 0; i < row.size() && i < texts.size(); ++i) {
                if (row[i].is_string())
                    texts[i] = qstr(row[i].get<std::string>());
            }
        }
        out.append(UiTextEntry(texts));
    }
    return out;
}

void UiTextTable::setEntriesForTesting(QList<UiTextEntry> entries)
{
    table() = build(std::move(entries));
}
