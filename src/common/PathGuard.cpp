#include "common/PathGuard.h"

#include "common/DataFolder.h"
#include "common/PathRules.h"

#include <QFileInfo>

#include <algorithm>

namespace {

bool isPlainShape(const QString &path)
{
    return PathRules::isAbsolute(path) && !PathRules::hasDotSegment(path) && !path.contains(QChar(u'\0')) &&
           !path.endsWith(QLatin1Char('/'));
}

bool holdsHiddenCharacter(const QString &path)
{
    return std::any_of(path.cbegin(), path.cend(), PathGuard::isHiddenCharacter);
}

} // namespace

bool PathGuard::isPlainAbsolute(const QString &path)
{
    return isPlainShape(path) && !holdsHiddenCharacter(path);
}

bool PathGuard::isHiddenCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029 || (u >= 0x202a && u <= 0x202e) ||
           (u >= 0x2066 && u <= 0x2069);
}

QString PathGuard::visible(const QString &path)
{
    if (!holdsHiddenCharacter(path))
        return path;
    QString shown;
    for (const QChar c : path) {
        if (!isHiddenCharacter(c))
            shown += c;
        else if (c.unicode() < 0x80)
            shown += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0'));
        else
            shown += QStringLiteral("\\u") + QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0'));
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
