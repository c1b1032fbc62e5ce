#include "backup/NativeName.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

namespace {
constexpr char16_t kLow = 0xDC80;
constexpr char16_t kHigh = 0xDCFF;
const QString kRecordPrefix = QStringLiteral("file://");

// A lone low surrogate in the escape range: not the second half of a pair (U+10080 is D800 DC80).
bool isRawByte(QStringView text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    return c >= kLow && c <= kHigh && !(i > 0 && text.at(i - 1).isHighSurrogate());
}

// The length of the valid UTF-8 sequence at `at` (a code point that is neither a surrogate nor
// over-long); 0 when there is none.
qsizetype utf8Length(const QByteArray &bytes, qsizetype at)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes.at(i)); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

bool NativeName::hasRawBytes(const QString &path)
{
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (isRawByte(path, i))
            return true;
    }
    return false;
}

QByteArray NativeName::encode(const QString &path)
{
    if (!hasRawBytes(path))
        return QFile::encodeName(path);
    QByteArray out;
    out.reserve(path.size() * 2);
    qsizetype from = 0;
    for (qsizetype i = 0; i <= path.size(); ++i) {
        if (i < path.size() && !isRawByte(path, i))
            continue;
        out += QStringView(path).sliced(from, i - from).toUtf8();
        if (i < path.size())
            out += char(path.at(i).unicode() - 0xDC00);
        from = i + 1;
    }
    return out;
}

QString NativeName::decode(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype run = 0; // start of the valid UTF-8 not yet added
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype length = utf8Length(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        out += QString::fromUtf8(bytes.constData() + run, i - run);
        out += QChar(char16_t(0xDC00 + uchar(bytes.at(i))));
        run = ++i;
    }
    if (run == 0)
        return QString::fromUtf8(bytes);
    out += QString::fromUtf8(bytes.constData() + run, bytes.size() - run);
    return out;
}

QString NativeName::display(const QString &path)
{
    QString out = path;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (isRawByte(path, i))
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QString NativeName::toRecordText(const QString &path)
{
    if (!hasRawBytes(path))
        return path;
    return kRecordPrefix + QString::fromLatin1(encode(path).toPercentEncoding("/"));
}

QString NativeName::fromRecordText(const QString &text)
{
    if (!text.startsWith(kRecordPrefix))
        return text;
    const QByteArray bytes = QByteArray::fromPercentEncoding(text.mid(kRecordPrefix.size()).toLatin1());
    // A name never holds a NUL; such a text stays as it is, which is no path at all.
    return bytes.contains('\0') ? text : decode(bytes);
}

QStringList NativeName::entries(const QString &folder, bool foldersOnly, int *error)
{
    QStringList out;
    const QByteArray native = encode(folder);
    DIR *dir = ::opendir(native.constData());
    if (!dir) {
        if (error)
            *error = errno;
        return out;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        if (foldersOnly && entry->d_type != DT_UNKNOWN) {
            if (entry->d_type != DT_DIR)
                continue;
        } else if (foldersOnly) {
            struct stat st;
            const QByteArray path = native + '/' + name;
            if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        out.append(decode(name));
    }
    ::closedir(dir);
    out.sort();
    if (error)
        *error = 0;
    return out;
}

QString NativeName::canonical(const QString &path)
{
    char resolved[PATH_MAX];
    if (!::realpath(encode(path).constData(), resolved))
        return {};
    return decode(QByteArray(resolved));
}
