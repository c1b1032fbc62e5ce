#include "common/PathGuard.h"

#include "common/DataFolder.h"
#include "common/PathRules.h"

#include <QFileInfo>

bool PathGuard::isPlainAbsolute(const QString &path)
{
    return PathRules::isAbsolute(path) && !PathRules::hasDotSegment(path) && !path.contains(QChar(u'\0')) &&
           !path.endsWith(QLatin1Char('/'));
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

PathGuard::Verdict PathGuard::judge(const QString &path, const Scope &scope)
{
    if (!isPlainAbsolute(path))
        return Verdict::notPlain;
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
