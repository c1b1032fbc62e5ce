#include "apply/PathList.h"

#include "common/PathGuard.h"
#include "shell/Translate.h"

QString PathList::shown(const QStringList &paths, const QString &separator)
{
    QStringList named;
    // A name never disguises itself or the lines after it, and keeps its own order in a
    // right-to-left sentence.
    for (qsizetype i = 0; i < std::min(paths.size(), kShown); ++i)
        named.append(leftToRight(PathGuard::visible(paths[i])));
    if (paths.size() > kShown)
        named.append(translateWith(QStringLiteral("and %n more"),
                                   {{QStringLiteral("%n"), QString::number(paths.size() - kShown)}}));
    return named.join(separator);
}

QString PathList::shown(const QList<Refused> &refused, const QString &separator)
{
    QStringList named;
    for (qsizetype i = 0; i < std::min(refused.size(), kShown); ++i)
        named.append(leftToRight(PathGuard::visible(refused[i].path)) + QStringLiteral(": ") +
                     translate(refused[i].reason));
    if (refused.size() > kShown)
        named.append(translateWith(QStringLiteral("and %n more"),
                                   {{QStringLiteral("%n"), QString::number(refused.size() - kShown)}}));
    return named.join(separator);
}
