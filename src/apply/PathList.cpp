#include "apply/PathList.h"

#include "shell/Translate.h"

QString PathList::shown(const QStringList &paths, const QString &separator)
{
    if (paths.size() <= kShown)
        return paths.join(separator);
    return paths.first(kShown).join(separator) + separator +
           translateWith(QStringLiteral("and %n more"),
                         {{QStringLiteral("%n"), QString::number(paths.size() - kShown)}});
}
