#include "apply/NormalizeFilePath.h"

#include "common/PathRules.h"

QString normalizeFilePath(const QString &path)
{
    return path.isEmpty() ? QStringLiteral(".") : PathRules::normalize(path);
}
