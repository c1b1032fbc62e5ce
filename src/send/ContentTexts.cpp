#include "send/ContentTexts.h"

#include "common/AppConfig.h"

QString ContentTexts::instructionLabel()
{
    return AppConfig::value(QStringLiteral("instructionLabel"));
}

QString ContentTexts::fileBlock(const QString &path, const QString &content, const QString &label)
{
    return QStringLiteral("\n[[") % path %
           QStringLiteral("]] is a file. If you need to update file, show content in the code block and show a "
                          "completed file path with the format [[file path]] as comment at the first line inside "
                          "the code block. The file content:\n") %
           content %
           QStringLiteral("\nShow label as comment at end of the block. Add a new line before the label. The label "
                          "is [[") %
           label % QStringLiteral("]]");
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

QString ContentTexts::jsonStringLiteral(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    auto unicodeEscape = [](QString &out, char16_t c) {
        out += QStringLiteral("\\u");
        out += QLatin1Char(hex[(c >> 12) & 0xf]);
        out += QLatin1Char(hex[(c >> 8) & 0xf]);
        out += QLatin1Char(hex[(c >> 4) & 0xf]);
        out += QLatin1Char(hex[c & 0xf]);
    };

    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    out += QLatin1Char('"');
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'"':
            out += QStringLiteral("\\\"");
            continue;
        case u'\\':
            out += QStringLiteral("\\\\");
            continue;
        case u'\n':
            out += QStringLiteral("\\n");
            continue;
        case u'\r':
            out += QStringLiteral("\\r");
            continue;
        case u'\t':
            out += QStringLiteral("\\t");
            continue;
        case u'\b':
            out += QStringLiteral("\\b");
            continue;
        case u'\f':
            out += QStringLiteral("\\f");
            continue;
        // Line terminators inside a script's string literal break older parsers.
        case 0x2028:
        case 0x2029:
            unicodeEscape(out, c);
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            unicodeEscape(out, c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            out += text.at(i);
            out += text.at(++i);
        } else if (QChar::isSurrogate(c)) {
            // A lone half cannot survive the script's trip through UTF-8; escaped it still means itself.
            unicodeEscape(out, c);
        } else {
            out += text.at(i);
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString ContentTexts::pasteScript(const QString &literal, bool appendToEnd)
{
    return QStringLiteral("pasteContentIntoTextarea({ text:") % literal % QStringLiteral(", appendToEnd: ") %
           (appendToEnd ? QStringLiteral("true") : QStringLiteral("false")) % QStringLiteral("})");
}
