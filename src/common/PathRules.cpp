#include "common/PathRules.h"

QString PathRules::normalize(const QString &path)
{
    if (path.isEmpty())
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    QStringList out;
    for (const QString &seg : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            if (!out.isEmpty() && out.last() != QLatin1String(".."))
                out.removeLast();
            else if (!absolute)
                out.append(seg);
            continue;
        }
        out.append(seg);
    }
    const QString joined = out.join(QLatin1Char('/'));
    if (absolute)
        return QLatin1Char('/') + joined;
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

bool PathRules::isSameOrUnder(const QString &path, const QString &folder)
{
    const QString p = normalize(path);
    const QString f = normalize(folder);
    if (p.isEmpty() || f.isEmpty())
        return false;
    if (p == f)
        return true;
    return isUnder(p, f);
}

bool PathRules::isUnder(const QString &path, const QString &folder)
{
    const QString p = normalize(path);
    const QString f = normalize(folder);
    if (p.isEmpty() || f.isEmpty() || p == f)
        return false;
    if (f == QLatin1String("/"))
        return p.startsWith(QLatin1Char('/'));
    return p.startsWith(f + QLatin1Char('/'));
}

bool PathRules::isAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/'));
}

bool PathRules::hasDotSegment(const QString &path)
{
    for (const QString &seg : path.split(QLatin1Char('/'))) {
        if (seg == QLatin1String(".") || seg == QLatin1String(".."))
            return true;
    }
    return false;
}

QString PathRules::join(const QString &a, const QString &b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    if (b.startsWith(QLatin1Char('/')))
        return b;
    if (a.endsWith(QLatin1Char('/')))
        return a + b;
    return a + QLatin1Char('/') + b;
}

QString PathRules::baseName(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p == QLatin1String("/"))
        return {};
    const qsizetype i = p.lastIndexOf(QLatin1Char('/'));
    return i < 0 ? p : p.mid(i + 1);
}

QString PathRules::dirName(const QString &path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype i = p.lastIndexOf(QLatin1Char('/'));
    if (i < 0)
        return QStringLiteral(".");
    if (i == 0)
        return QStringLiteral("/");
    return p.left(i);
}

QStringList PathRules::split(const QString &path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString PathRules::relative(const QString &path, const QString &folder)
{
    const QString p = normalize(path);
    const QString f = normalize(folder);
    if (p == f)
        return {};
    if (!isUnder(p, f))
        return p;
    return f == QLatin1String("/") ? p.mid(1) : p.mid(f.size() + 1);
}

QString PathRules::extensionOf(const QString &name)
{
    const qsizetype i = name.lastIndexOf(QLatin1Char('.'));
    return i < 0 ? QString() : name.mid(i);
}
