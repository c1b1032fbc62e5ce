#include "send/ContentTexts.h"

#include "common/AppConfig.h"

#include <algorithm>

QString ContentTexts::instructionLabel()
{
    return AppConfig::value(QStringLiteral("instructionLabel"));
}

QString ContentTexts::fileBlockHead(const QString &path)
{
    return QStringLiteral("\n[[") % path %
           QStringLiteral("]] is a file. If you need to update file, show content in the code block and show a "
                          "completed file path with the format [[file path]] as comment at the first line inside "
                          "the code block. The file content:\n");
}

QString ContentTexts::fileBlockTail(const QString &label)
{
    return QStringLiteral("\nShow label as comment at end of the block. Add a new line before the label. The label "
                          "is [[") %
           label % QStringLiteral("]]");
}

QString ContentTexts::fileBlock(const QString &path, const QString &content, const QString &label)
{
    return fileBlockHead(path) % content % fileBlockTail(label);
}

QString ContentTexts::selectionAndFile(const QString &selection, const QString &path, const QString &content,
                                       const QString &label)
{
    return QLatin1Char('\n') % selection % fileBlock(path, content, label);
}

QString ContentTexts::snippet(const QString &selection)
{
    return QLatin1Char('\n') % selection % QLatin1Char('\n');
}

QString ContentTexts::pathReference(const QString &text)
{
    return QStringLiteral("[[") % text % QStringLiteral("]]\n");
}

QString ContentTexts::folderStructure(const QString &path, const QString &parent, const QString &tree,
                                      const QString &label)
{
    return QStringLiteral("\n[[") % path % QStringLiteral("]] is a folder and its structure is ") % parent %
           QLatin1Char('\n') % tree %
           QStringLiteral("\nIf you need to update file, show content in the code block and show a completed file "
                          "path with the format [[file path]] as comment at the first line inside the code block. "
                          "Show label as comment at end of the block. The label is [[") %
           label % QStringLiteral("]]\n");
}

namespace {
const char kHex[] = "0123456789abcdef";

// Units `c` (at i) takes inside a literal; 0 marks a surrogate pair kept as it is (two units).
inline int escapedUnits(const char16_t *p, qsizetype i, qsizetype n)
{
    const char16_t c = p[i];
    if (c >= 0x20 && c < 0xd800) {
        if (c == u'"' || c == u'\\')
            return 2;
        // Line terminators inside a script's string literal break older parsers.
        return (c == 0x2028 || c == 0x2029) ? 6 : 1;
    }
    if (c < 0x20) {
        switch (c) {
        case u'\n':
        case u'\r':
        case u'\t':
        case u'\b':
        case u'\f':
            return 2;
        default:
            return 6;
        }
    }
    if (c >= 0xe000)
        return 1;
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1]))
        return 0;
    // A lone half cannot survive the script's trip through UTF-8; escaped it still means itself.
    return 6;
}

inline char16_t *writeUnicodeEscape(char16_t *out, char16_t c)
{
    *out++ = u'\\';
    *out++ = u'u';
    *out++ = char16_t(kHex[(c >> 12) & 0xf]);
    *out++ = char16_t(kHex[(c >> 8) & 0xf]);
    *out++ = char16_t(kHex[(c >> 4) & 0xf]);
    *out++ = char16_t(kHex[c & 0xf]);
    return out;
}

const QString kPasteOpening = QStringLiteral("pasteContentIntoTextarea({ text:");
} // namespace

void ContentTexts::appendJsonEscaped(QString &out, QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    // Measured first, so the text is written once into a buffer of its final size.
    qsizetype units = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const int width = escapedUnits(p, i, n);
        if (width == 0) {
            units += 2;
            ++i;
        } else {
            units += width;
        }
    }
    const qsizetype start = out.size();
    if (out.capacity() < start + units)
        out.reserve(std::max(start + units, out.capacity() + out.capacity() / 2));
    out.resize(start + units);
    char16_t *w = reinterpret_cast<char16_t *>(out.data()) + start;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        switch (escapedUnits(p, i, n)) {
        case 0:
            *w++ = c;
            *w++ = p[++i];
            break;
        case 1:
            *w++ = c;
            break;
        case 2:
            *w++ = u'\\';
            switch (c) {
            case u'\n':
                *w++ = u'n';
                break;
            case u'\r':
                *w++ = u'r';
                break;
            case u'\t':
                *w++ = u't';
                break;
            case u'\b':
                *w++ = u'b';
                break;
            case u'\f':
                *w++ = u'f';
                break;
            default: // the quotation mark and the reverse solidus
                *w++ = c;
                break;
            }
            break;
        default:
            w = writeUnicodeEscape(w, c);
            break;
        }
    }
}

QString ContentTexts::jsonStringLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out += QLatin1Char('"');
    appendJsonEscaped(out, text);
    out += QLatin1Char('"');
    return out;
}

QString ContentTexts::pasteScript(const QString &literal, bool appendToEnd)
{
    return kPasteOpening % literal % pasteScriptClosing(appendToEnd).sliced(1);
}

QString ContentTexts::pasteScriptOpening()
{
    return kPasteOpening + QLatin1Char('"');
}

QString ContentTexts::pasteScriptClosing(bool appendToEnd)
{
    return appendToEnd ? QStringLiteral("\", appendToEnd: true})") : QStringLiteral("\", appendToEnd: false})");
}

QString ContentTexts::pasteScriptFor(QStringView text, bool appendToEnd)
{
    const QString closing = pasteScriptClosing(appendToEnd);
    QString out = pasteScriptOpening();
    out.reserve(out.size() + text.size() + text.size() / 16 + closing.size());
    appendJsonEscaped(out, text);
    out += closing;
    return out;
}
