#include "common/PathGuard.h"

#include "common/DataFolder.h"
#include "common/PathRules.h"

#include <QFileInfo>

namespace {

bool isPlainShape(const QString &path)
{
    return PathRules::isAbsolute(path) && !PathRules::hasDotSegment(path) && !path.contains(QChar(u'\0')) &&
           !path.endsWith(QLatin1Char('/'));
}

struct CodePoint
{
    char32_t value;
    qsizetype length; // in UTF-16 units
};

// The code point at `i`; a lone surrogate (a byte of a name that is not UTF-8) stands for itself.
CodePoint codePointAt(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    return {c.unicode(), 1};
}

char32_t codePointBefore(const QString &text, qsizetype i)
{
    const QChar c = text.at(i - 1);
    if (c.isLowSurrogate() && i >= 2 && text.at(i - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(i - 2), c);
    return c.unicode();
}

// A zero-width joiner or non-joiner inside a word ("\u0645\u06cc\u200c\u062e", or after a virama)
// shapes the letters around it and hides nothing.
bool joinsLetters(const QString &text, qsizetype at, const CodePoint &c)
{
    if ((c.value != 0x200c && c.value != 0x200d) || at == 0 || at + c.length >= text.size())
        return false;
    const char32_t before = codePointBefore(text, at);
    return (QChar::isLetter(before) || QChar::isMark(before)) && QChar::isLetter(codePointAt(text, at + c.length).value);
}

// The length of the hidden run that starts at `at`, 0 when the character there shows: a hidden
// character, or the blanks that end a name ("a.txt " shows as "a.txt").
qsizetype hiddenRunAt(const QString &path, qsizetype at)
{
    const CodePoint c = codePointAt(path, at);
    if (PathGuard::isHiddenCharacter(c.value))
        return joinsLetters(path, at, c) ? 0 : c.length;
    if (!QChar::isSpace(c.value))
        return 0;
    qsizetype end = at + c.length;
    while (end < path.size() && path.at(end) != u'/') {
        const CodePoint next = codePointAt(path, end);
        if (!QChar::isSpace(next.value))
            return 0;
        end += next.length;
    }
    return end - at;
}

bool holdsHiddenCharacter(const QString &path)
{
    for (qsizetype i = 0; i < path.size(); i += codePointAt(path, i).length) {
        if (hiddenRunAt(path, i) > 0)
            return true;
    }
    return false;
}

QString writtenOut(char32_t c)
{
    if (c < 0x80)
        return QStringLiteral("\\x") + QString::number(c, 16).rightJustified(2, QLatin1Char('0'));
    if (c <= 0xffff)
        return QStringLiteral("\\u") + QString::number(c, 16).rightJustified(4, QLatin1Char('0'));
    return QStringLiteral("\\U") + QString::number(c, 16).rightJustified(8, QLatin1Char('0'));
}

} // namespace

bool PathGuard::isPlainAbsolute(const QString &path)
{
    return isPlainShape(path) && !holdsHiddenCharacter(path);
}

bool PathGuard::isHiddenCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        break;
    }
    // The default-ignorable code points of other categories (and those a later Unicode may assign):
    // combining grapheme joiner, Hangul and Khmer fillers, Mongolian selectors, variation selectors.
    return c == 0x034f || c == 0x115f || c == 0x1160 || c == 0x17b4 || c == 0x17b5 || (c >= 0x180b && c <= 0x180f) ||
           (c >= 0x200b && c <= 0x200f) || (c >= 0x2060 && c <= 0x206f) || c == 0x3164 ||
           (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff || c == 0xffa0 || (c >= 0xfff0 && c <= 0xfff8) ||
           (c >= 0x1bca0 && c <= 0x1bca3) || (c >= 0x1d173 && c <= 0x1d17a) || (c >= 0xe0000 && c <= 0xe0fff);
}

QString PathGuard::visible(const QString &path)
{
    if (!holdsHiddenCharacter(path))
        return path;
    QString shown;
    for (qsizetype i = 0; i < path.size();) {
        const qsizetype run = hiddenRunAt(path, i);
        if (run == 0) {
            const qsizetype length = codePointAt(path, i).length;
            shown += QStringView(path).mid(i, length);
            i += length;
            continue;
        }
        for (const qsizetype end = i + run; i < end;) {
            const CodePoint c = codePointAt(path, i);
            shown += writtenOut(c.value);
            i += c.length;
        }
    }
    return shown;
}

QString PathGuard::resolvedTarget(const QString &path)
{
    if (!PathRules::isAbsolute(path) || PathRules::hasDotSegment(path) || path.contains(QChar(u'\0')))
        return {};
    QString existing = PathRules::normalize(path);
    QString rest;
    while (existing != QLatin1String("/")) {
        const QFileInfo info(existing);
        if (info.exists() || info.isSymLink()) {
            const QString canonical = info.canonicalFilePath();
            return canonical.isEmpty() ? QString() : PathRules::join(canonical, rest);
        }
        const QString name = PathRules::baseName(existing);
        rest = rest.isEmpty() ? name : name + QLatin1Char('/') + rest;
        existing = PathRules::dirName(existing);
    }
    return QLatin1Char('/') + rest;
}

bool PathGuard::leadsIntoDataFolder(const QString &path, const QString &target)
{
    // Both the path as written and where it leads: a link inside the data folder is refused too.
    const QString data = DataFolder::root();
    const QString dataTarget = resolvedTarget(data);
    for (const QString &folder : {data, dataTarget}) {
        if (!folder.isEmpty() && (PathRules::isSameOrUnder(target, folder) || PathRules::isSameOrUnder(path, folder)))
            return true;
    }
    return false;
}

PathGuard::Verdict PathGuard::judgeForm(const QString &path)
{
    if (!isPlainShape(path))
        return Verdict::notPlain;
    return holdsHiddenCharacter(path) ? Verdict::hiddenCharacter : Verdict::allowed;
}

PathGuard::Verdict PathGuard::judge(const QString &path, const Scope &scope)
{
    if (const Verdict form = judgeForm(path); form != Verdict::allowed)
        return form;
    const QString target = resolvedTarget(path);
    if (target.isEmpty())
        return Verdict::unresolvable;
    if (leadsIntoDataFolder(path, target))
        return Verdict::dataFolder;
    if (scope.anywhere)
        return Verdict::allowed;
    for (const QString &folder : scope.folders) {
        const QString resolved = resolvedTarget(folder);
        if (!resolved.isEmpty() && PathRules::isUnder(target, resolved))
            return Verdict::allowed;
    }
    for (const QString &file : scope.files) {
        if (isPlainAbsolute(file) && resolvedTarget(file) == target)
            return Verdict::allowed;
    }
    return Verdict::outside;
}

QString PathGuard::reasonText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::allowed:
        return {};
    case Verdict::notPlain:
        return QStringLiteral("the path is not a plain absolute path");
    case Verdict::hiddenCharacter:
        return QStringLiteral("the path holds a control character or a text direction control");
    case Verdict::unresolvable:
        return QStringLiteral("the path leads through a link that cannot be followed");
    case Verdict::dataFolder:
        return QStringLiteral("the path leads into the program's data folder");
    case Verdict::outside:
        return QStringLiteral("the path is outside the allowed folders");
    case Verdict::moved:
        return QStringLiteral("the path changed after it was checked");
    }
    return {};
}
