#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>
#include <functional>

// JSON string contents written straight as UTF-8 bytes, for texts too big to go through a JSON
// value first (a folder's files for the chat box, the action history).
class Utf8Json
{
public:
    enum class LineSeparators {
        escaped, // U+2028 and U+2029 as \u2028 and \u2029: the text goes into a script's literal
        asIs,    // as the JSON library writes its files
    };

    // Appends the inside of `utf8`'s string literal (no quotation marks) in one pass: the bytes are
    // judged as strict UTF-8 on the way (false, `out` as it was, when they are not), so a file is
    // never decoded to UTF-16 first. Control characters without a short form become \u00xx.
    static bool appendEscaped(QByteArray &out, QByteArrayView utf8, LineSeparators separators);
    // Appends `utf8` when it is strict UTF-8; false, `out` as it was, otherwise.
    static bool appendValid(QByteArray &out, QByteArrayView utf8);
    // Appends `text` as a quoted JSON string, byte for byte as the JSON library dumps the same
    // text converted with QString::toUtf8 (which turns a lone surrogate half into "?").
    static void appendString(QByteArray &out, QStringView text);
    // Takes what has been appended so far and empties `out`: a long text is handed on as it is
    // appended instead of being held whole.
    using Spill = std::function<void(QByteArray &out)>;
    // The same, handing `out` to `spill` whenever it has grown past a few hundred kilobytes.
    static void appendString(QByteArray &out, QStringView text, const Spill &spill);
    // The same for a text held as strict UTF-8: the bytes appendString writes for its decoded form.
    static void appendUtf8String(QByteArray &out, QByteArrayView utf8, const Spill &spill = {});

    // Hands `text` to `take` as UTF-8 a slice at a time, never splitting a surrogate pair: the
    // bytes are those of QString::toUtf8, without ever holding them all. Stops at the first false.
    static bool forEachUtf8Slice(QStringView text, const std::function<bool(QByteArrayView)> &take);
};
