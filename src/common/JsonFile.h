#pragma once

#include "common/AtomicFileWriter.h"
#include "common/FileResult.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>

using OrderedJson = nlohmann::ordered_json;

class StoreNotices;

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

    // Why a file was not read at all (it is Unreadable then).
    enum class Refusal {
        none,
        notRegular, // a pipe, a device, a folder, or a link to one: opening or reading it could hang
        tooLarge,   // past the bound given to read
    };

    struct ReadResult
    {
        Status status = Status::Missing;
        OrderedJson json;
        QByteArray bytes; // raw content as read
        QString error;
        Refusal refusal = Refusal::none;
    };

    // Deeper documents are refused as unreadable: every recursive walk of a JSON value (copy,
    // dump, comparison) would otherwise run out of stack on a hostile or damaged file.
    static constexpr int kMaxDepth = 512;
    // What each kind of store can hold, with room to spare: a bigger file is none the program
    // wrote, and is refused before it is read rather than held (and told, as damage is).
    static constexpr qint64 kSettingsBytes = qint64(1) << 20;       // a few keys and short values
    static constexpr qint64 kListBytes = qint64(16) << 20;          // a list the user grows by hand
    static constexpr qint64 kBackupRecordBytes = qint64(256) << 20; // a path for each file a backup holds
    // A read that names no bound is one of a settings file.
    static constexpr qint64 kMaxFileBytes = kSettingsBytes;

    // Where what the stores could not use is told (see keepUnreadableCopy); the program hands its
    // one StoreNotices here at its start and takes it back (nullptr) before it goes. Without one
    // only the log says it.
    static void tellNoticesTo(StoreNotices *notices);

    // Opens without blocking and reads only a regular file of at most `maxBytes`.
    static ReadResult read(const QString &path, qint64 maxBytes = kMaxFileBytes);
    // The same read without parsing: true with the bytes when the file holds more than white space,
    // else the result says Missing, Blank or Unreadable.
    static bool readBytes(const QString &path, qint64 maxBytes, ReadResult &result);

    // Compact JSON (no spaces), UTF-8. A failure carries the system's error. A file that the last
    // read found unreadable is kept first (see keepUnreadableCopy) and left alone when it cannot be
    // kept.
    static FileResult write(const QString &path, const OrderedJson &json);
    static FileResult writeBytes(const QString &path, const QByteArray &bytes);
    // The same atomic write for bytes made while they are written: `produce` writes them to the
    // device and returns false (with `why`, or "" for the device's own error) to leave the file as
    // it was.
    using Producer = std::function<bool(QIODevice &out, QString *why)>;
    static FileResult writeStreamed(const QString &path, const Producer &produce);
    // A big store made of pieces, written one after the other without joining them first, through
    // the atomic file writer: flushed to disk before it replaces the file, and the folder after.
    static FileResult writePieces(const QString &path, const QList<QByteArrayView> &pieces);
    // The same for pieces still being made while the first ones are written.
    static FileResult writeProduced(const QString &path, const AtomicFileWriter::Producer &produce);

    // Replaces a file that a store could not use by its defaults: a non-blank file is first kept as
    // "NAME.unreadable-<yyyyMMdd-HHmmss>" beside itself. When it cannot be kept, the file is left as
    // it is and the failure comes back.
    static FileResult replaceWithDefaults(const QString &path, const QByteArray &defaults);
    static FileResult replaceWithDefaults(const QString &path, const OrderedJson &defaults);

    // Writes `json`; while `*keepFirst` is set (the store could not read the file), the file is kept
    // first as above and nothing is written when that fails. `*keepFirst` is cleared once kept.
    static FileResult writeKeeping(const QString &path, const OrderedJson &json, bool *keepFirst);

    // Records a store read only in part left out: `leftOut` records found but not read whole;
    // `atLeast` when the damage may also have taken records whose number cannot be known.
    struct Loss
    {
        int leftOut = 0;
        bool atLeast = false;
    };

    // Keeps a copy of a non-blank file beside itself (`copyPath` gets "" when there was nothing to
    // keep). A file that is not a regular one, or too large to copy, is moved aside under that name
    // instead: a link stays a link. A failure when the copy could not be made whole. The user is
    // told once (StoreNotices), with `loss` when the store kept what it could read.
    static FileResult keepUnreadableCopy(const QString &path, QString *copyPath = nullptr,
                                         std::optional<Loss> loss = std::nullopt);
    // For a store read by other means (QSettings): a pipe, a device or a file past the bound at the
    // path is moved aside as above, so the reader that follows cannot hang on it.
    static void moveAsideIfNotStorable(const QString &path);
    // Tells the user once (StoreNotices) of a file a store could not use and leaves in place.
    static void tellLeftAsItIs(const QString &path, const ReadResult &read);

    static QByteArray dump(const OrderedJson &json);
    static OrderedJson parse(const QByteArray &bytes, QString *error = nullptr, bool *ok = nullptr);

    // The elements of a JSON array text as they stand, so each can be parsed on its own (and in
    // parallel); none when the text is not "[...]" with only white space around it. Only the
    // structure is looked at: a text is a valid array exactly when every element then parses.
    static std::optional<QList<QByteArrayView>> arrayElements(QByteArrayView text);

    // The records of a damaged store text, found again after any damage: each record is an object
    // the program writes with `firstKey` first, so a record starts wherever `{"firstKey":` stands
    // outside a string, which no string can hold unescaped. Only records that end cleanly before
    // the next one starts are given; `loss` counts the others, and says the number is not known
    // where damage between them (or zeros) may have taken records. Stray brackets and commas
    // between whole records cost nothing.
    struct Salvage
    {
        QList<QByteArrayView> records;
        Loss loss;
    };
    static Salvage salvageRecords(QByteArrayView text, QByteArrayView firstKey);

    // The records of a store that holds one list, {"listKey": [...]}, as a read found them: all of
    // them from a clean file; from a bare list, or from a file that does not parse, those that
    // can be had, with `loss` counting the others. No `loss` when nothing like a record was found.
    struct StoredList
    {
        QList<OrderedJson> records;
        bool clean = false; // the file is as the store writes it
        bool bare = false;  // a list at the top instead of the object
        std::optional<Loss> loss;
    };
    static StoredList storedList(const ReadResult &read, const char *listKey, QByteArrayView firstKey);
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
