#pragma once

#include <QList>
#include <QString>
#include <array>

// One UI text in the six UI languages, filed under "eng", "tw", "cn", "es", "hi", "ar".
class UiTextEntry
{
public:
    static constexpr int kLanguageCount = 6;
    static const std::array<const char *, kLanguageCount> &codes();

    UiTextEntry() = default;
    explicit UiTextEntry(std::array<QString, kLanguageCount> texts) : m_texts(std::move(texts)) {}

    const QString &english() const { return m_texts[0]; }
    // The text under a language code; a null string when the code is unknown or has no text.
    QString text(const QString &code) const;

private:
    std::array<QString, kLanguageCount> m_texts;
};

// The built-in table of UI texts, read from the program's resources at its first use and never
// changed afterwards. Order matters: the first entry with a given English text answers.
class UiTextTable
{
public:
    static const QList<UiTextEntry> &entries();
    // The first entry whose English text equals `english` exactly, or nullptr.
    static const UiTextEntry *find(const QString &english);

    // Parses the table's data file: a JSON array of rows, each an array of six strings.
    static QList<UiTextEntry> parse(const QByteArray &json, QString *error = nullptr);

    static void setEntriesForTesting(QList<UiTextEntry> entries);
};
