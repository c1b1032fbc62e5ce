#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

using OrderedJson = nlohmann::ordered_json;

// Reads and writes the program's JSON files. Writes are atomic (the file is either the old or the
// new content, never half), and a file that could not be used is kept beside itself before a
// store replaces it with defaults, so the user's data is never lost.
class JsonFile
{
public:
    enum class Status {
        Missing,    // no file
        Blank,      // empty or only white space
        Parsed,     // valid JSON in `json`
        Unreadable, // could not be read, or is not valid JSON
    };

    struct ReadResult
    {
        Status status = Status::Missing;
        OrderedJson json;
        QByteArray bytes; // raw content as read
        QString error;
    };

    static ReadResult read(const QString &path);

    // Compact JSON (no spaces), UTF-8. Returns false with `error` set on failure.
    static bool write(const QString &path, const OrderedJson &json, QString *error = nullptr);
    static bool writeBytes(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // The same atomic write for bytes made while they are written: `produce` writes them to the
    // device and returns false (with `error`) to leave the file as it was.
    using Producer = std::function<bool(QIODevice &out, QString *error)>;
    static bool writeStreamed(const QString &path, const Producer &produce, QString *error = nullptr);

    // Replaces a file that a store could not use by its defaults: a non-blank file is first kept as
    // "NAME.unreadable-<yyyyMMdd-HHmmss>" beside itself.
    static bool replaceWithDefaults(const QString &path, const QByteArray &defaults, QString *error = nullptr);
    static bool replaceWithDefaults(const QString &path, const OrderedJson &defaults, QString *error = nullptr);

    // Keeps a copy of the file beside itself; returns the copy's path ("" when there was nothing to keep).
    static QString keepUnreadableCopy(const QString &path);

    static QByteArray dump(const OrderedJson &json);
    static OrderedJson parse(const QByteArray &bytes, QString *error = nullptr, bool *ok = nullptr);

    // The elements of a JSON array text as they stand, so each can be parsed on its own (and in
    // parallel); none when the text is not "[...]" with only white space around it. Only the
    // structure is looked at: a text is a valid array exactly when every element then parses.
    static std::optional<QList<QByteArrayView>> arrayElements(QByteArrayView text);
};

// Conversions at the edge between JSON text and Qt strings.
inline QString qstr(const std::string &s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

inline std::string stdstr(const QString &s)
{
    const QByteArray utf8 = s.toUtf8();
    return std::string(utf8.constData(), size_t(utf8.size()));
}
