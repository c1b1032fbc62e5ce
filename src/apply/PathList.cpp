#include "apply/PathList.h"

#include "common/PathGuard.h"
#include "shell/Translate.h"

QString PathList::shown(const QStringList &paths, const QString &separator)
{
    QStringList named;
    for (qsizetype i = 0; i < std::min(paths.size(), kShown); ++i)
        named.append(PathGuard::visible(paths[i])); // a name never disguises itself or the lines after it
    if (paths.size() > kShown)
        named.append(translateWith(QStringLiteral("and %n more"),
                                   {{QStringLiteral("%n"), QString::number(paths.size() - kShown)}}));
    return named.join(separator);
}
