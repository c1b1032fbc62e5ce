#include "common/WriteScope.h"

#include "common/PathRules.h"

#include <algorithm>

namespace {

QString removalTarget(const QString &path)
{
    const QString folder = PathGuard::resolvedTarget(PathRules::dirName(path));
    return folder.isEmpty() ? QString() : PathRules::join(folder, PathRules::baseName(path));
}

} // namespace

WriteScope WriteScope::anywhere()
{
    WriteScope scope;
    scope.m_anywhere = true;
    return scope;
}

WriteScope WriteScope::within(const QStringList &folders, const QStringList &files)
{
    WriteScope scope;
    for (const QString &folder : folders) {
        const QString resolved = PathGuard::resolvedTarget(folder);
        if (!resolved.isEmpty() && !scope.m_folders.contains(resolved))
            scope.m_folders.append(resolved);
    }
    for (const QString &file : files) {
        const QString resolved = PathGuard::isPlainAbsolute(file) ? PathGuard::resolvedTarget(file) : QString();
        if (!resolved.isEmpty() && !scope.m_files.contains(resolved))
            scope.m_files.append(resolved);
    }
    return scope;
}

WriteScope WriteScope::exactly(const QString &path)
{
    WriteScope scope;
    if (!PathGuard::isPlainAbsolute(path))
        return scope;
    // Written through a link at the name, or removed as the name itself: both as they lead now.
    for (const QString &target : {PathGuard::resolvedTarget(path), removalTarget(path)}) {
        if (!target.isEmpty() && !scope.m_files.contains(target))
            scope.m_files.append(target);
    }
    return scope;
}

WriteScope::Landing WriteScope::judgeWrite(const QString &path) const
{
    if (const PathGuard::Verdict form = PathGuard::judgeForm(path); form != PathGuard::Verdict::allowed)
        return {form, {}};
    return judgeLanding(path, PathGuard::resolvedTarget(path));
}

WriteScope::Landing WriteScope::judgeRemoval(const QString &path) const
{
    if (const PathGuard::Verdict form = PathGuard::judgeForm(path); form != PathGuard::Verdict::allowed)
        return {form, {}};
    return judgeLanding(path, removalTarget(path));
}

WriteScope::Landing WriteScope::judgeLanding(const QString &path, const QString &target) const
{
    if (target.isEmpty())
        return {PathGuard::Verdict::unresolvable, {}};
    if (PathGuard::leadsIntoDataFolder(path, target))
        return {PathGuard::Verdict::dataFolder, target};
    // The places were resolved when the scope was made: compared as they are, never followed again.
    const bool inside = m_anywhere || m_files.contains(target) ||
                        std::any_of(m_folders.begin(), m_folders.end(),
                                    [&target](const QString &folder) { return PathRules::isUnder(target, folder); });
    return {inside ? PathGuard::Verdict::allowed : PathGuard::Verdict::outside, target};
}
