#include "common/Utf8Json.h"

#include <algorithm>
#include <cstring>

namespace {
const char kHex[] = "0123456789abcdef";

// Length of the strict UTF-8 sequence at p (the rules of the UTF-8 decoder the chat box texts are
// read with: no overlong forms, no surrogates, nothing above U+10FFFF), or 0 when there is none.
inline int utf8SequenceLength(const uchar *p, const uchar *end)
{
    const uchar c = p[0];
    const qsizetype left = end - p;
    auto cont = [](uchar b) { return (b & 0xc0) == 0x80; };
    if (c >= 0xc2 && c <= 0xdf)
        return left >= 2 && cont(p[1]) ? 2 : 0;
    if (c >= 0xe0 && c <= 0xef) {
        if (left < 3 || !cont(p[1]) || !cont(p[2]))
            return 0;
        if ((c == 0xe0 && p[1] < 0xa0) || (c == 0xed && p[1] > 0x9f))
            return 0;
        return 3;
    }
    if (c >= 0xf0 && c <= 0xf4) {
        if (left < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3]))
            return 0;
        if ((c == 0xf0 && p[1] < 0x90) || (c == 0xf4 && p[1] > 0x8f))
            return 0;
        return 4;
    }
    return 0;
}

// Plain ASCII that stands in a literal as it is.
inline bool plainAscii(uchar c)
{
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// Whether any of the eight bytes of `w` is not plain ASCII: texts are mostly plain, so they are
// looked at a word at a time.
inline bool wordNeedsCare(quint64 w)
{
    constexpr quint64 ones = 0x0101010101010101ull;
    constexpr quint64 highs = 0x8080808080808080ull;
    auto hasZeroByte = [](quint64 v) { return ((v - ones) & ~v & highs) != 0; };
    const bool control = ((w - ones * 0x20) & ~w & highs) != 0; // a byte below 0x20
    return (w & highs) != 0 || control || hasZeroByte(w ^ (ones * '"')) || hasZeroByte(w ^ (ones * '\\'));
}

// The first byte from p on that is not plain ASCII, or end.
inline const uchar *plainRunEnd(const uchar *p, const uchar *end)
{
    while (end - p >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        if (wordNeedsCare(w))
            break;
        p += 8;
    }
    while (p < end && plainAscii(*p))
        ++p;
    return p;
}
} // namespace

bool Utf8Json::appendEscaped(QByteArray &out, QByteArrayView utf8, LineSeparators separators)
{
    const auto *p = reinterpret_cast<const uchar *>(utf8.data());
    const uchar *const end = p + utf8.size();
    const qsizetype start = out.size();
    // Source text grows by a few escaped line breaks and quotes; the buffer grows when it must.
    qsizetype capacity = start + utf8.size() + utf8.size() / 16 + 16;
    out.resize(capacity);
    char *w = out.data() + start;
    char *limit = out.data() + capacity;
    auto room = [&](qsizetype needed) {
        if (limit - w >= needed)
            return;
        const qsizetype at = w - out.data();
        capacity = std::max(capacity + capacity / 2, at + needed + 64);
        out.resize(capacity);
        w = out.data() + at;
        limit = out.data() + capacity;
    };
    while (p < end) {
        const uchar *run = p;
        p = plainRunEnd(p, end);
        if (p > run) {
            room(p - run);
            std::memcpy(w, run, size_t(p - run));
            w += p - run;
            if (p == end)
                break;
        }
        const uchar c = *p;
        room(6);
        if (c < 0x80) {
            *w++ = '\\';
            switch (c) {
            case '\n':
                *w++ = 'n';
                break;
            case '\r':
                *w++ = 'r';
                break;
            case '\t':
                *w++ = 't';
                break;
            case '\b':
                *w++ = 'b';
                break;
            case '\f':
                *w++ = 'f';
                break;
            case '"':
            case '\\':
                *w++ = char(c);
                break;
            default:
                *w++ = 'u';
                *w++ = '0';
                *w++ = '0';
                *w++ = kHex[c >> 4];
                *w++ = kHex[c & 0xf];
                break;
            }
            ++p;
            continue;
        }
        const int length = utf8SequenceLength(p, end);
        if (length == 0) {
            out.truncate(start);
            return false;
        }
        // U+2028 and U+2029 break older parsers inside a script's literal.
        if (separators == LineSeparators::escaped && length == 3 && c == 0xe2 && p[1] == 0x80 &&
            (p[2] == 0xa8 || p[2] == 0xa9)) {
            std::memcpy(w, p[2] == 0xa8 ? "\\u2028" : "\\u2029", 6);
            w += 6;
        } else {
            std::memcpy(w, p, size_t(length));
            w += length;
        }
        p += length;
    }
    out.truncate(w - out.constData());
    return true;
}

bool Utf8Json::appendValid(QByteArray &out, QByteArrayView utf8)
{
    const auto *p = reinterpret_cast<const uchar *>(utf8.data());
    const uchar *const end = p + utf8.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = utf8SequenceLength(p, end);
        if (length == 0)
            return false;
        p += length;
    }
    out.append(utf8);
    return true;
}

void Utf8Json::appendString(QByteArray &out, QStringView text)
{
    appendString(out, text, {});
}

namespace {
constexpr qsizetype kSpillAt = 256 * 1024;
}

void Utf8Json::appendUtf8String(QByteArray &out, QByteArrayView utf8, const Spill &spill)
{
    out += '"';
    qsizetype at = 0;
    while (at < utf8.size()) {
        qsizetype length = std::min(kSpillAt, utf8.size() - at);
        // Slices end between characters, each a whole sequence for the check on the way.
        while (at + length < utf8.size() && length > 0 && (uchar(utf8[at + length]) & 0xc0) == 0x80)
            --length;
        if (length == 0)
            length = utf8.size() - at;
        if (!appendEscaped(out, utf8.sliced(at, length), LineSeparators::asIs))
            out += '?'; // not reached: the text was checked when it was read
        if (spill && out.size() >= kSpillAt)
            spill(out);
        at += length;
    }
    out += '"';
}

void Utf8Json::appendString(QByteArray &out, QStringView text, const Spill &spill)
{
    constexpr qsizetype spillAt = kSpillAt;
    out += '"';
    forEachUtf8Slice(text, [&](QByteArrayView utf8) {
        // toUtf8 never leaves invalid UTF-8 (a lone half becomes "?"), so escaping cannot fail.
        appendEscaped(out, utf8, LineSeparators::asIs);
        if (spill && out.size() >= spillAt)
            spill(out);
        return true;
    });
    out += '"';
}

bool Utf8Json::forEachUtf8Slice(QStringView text, const std::function<bool(QByteArrayView)> &take)
{
    constexpr qsizetype sliceChars = 64 * 1024;
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype length = std::min(sliceChars, text.size() - at);
        // A pair split here would become two "?".
        if (at + length < text.size() && QChar::isHighSurrogate(text[at + length - 1].unicode()))
            --length;
        if (!take(text.sliced(at, length).toUtf8()))
            return false;
        at += length;
    }
    return true;
}
