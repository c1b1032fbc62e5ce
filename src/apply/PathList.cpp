#include "apply/PathList.h"

#include "shell/Translate.h"

QString PathList::shown(const QStringList &paths, const QString &separator)
{
    // Each path keeps its own order inside a right-to-left sentence.
    QStringList isolated;
    for (const QString &path : paths.first(qMin(paths.size(), qsizetype(kShown))))
        isolated.append(leftToRight(path));
    if (paths.size() <= kShown)
        return isolated.join(separator);
    return isolated.join(separator) + separator +
           translateWith(QStringLiteral("and %n more"),
                         {{QStringLiteral("%n"), QString::number(paths.size() - kShown)}});
}
