#pragma once

#include <QString>
#include <QStringList>

// Path handling on Linux: "/" is the only separator and "\" an ordinary character; comparisons are
// case-sensitive. Paths are probed and written exactly as given; `normalize` gives only a
// comparison key.
class PathRules
{
public:
    // Collapses repeated "/", resolves "." and "..", drops a trailing "/" (except for "/" itself).
    // ".." above the root of an absolute path stays at the root; a relative path keeps leading "..".
    static QString normalize(const QString &path);

    // True when `path` is `folder` itself or lies beneath it (both compared as normalised keys).
    static bool isSameOrUnder(const QString &path, const QString &folder);
    // True only for paths strictly beneath `folder`.
    static bool isUnder(const QString &path, const QString &folder);

    static bool isAbsolute(const QString &path);
    // True when any segment is "." or "..".
    static bool hasDotSegment(const QString &path);

    static QString join(const QString &a, const QString &b);
    static QString baseName(const QString &path); // last segment ("" for "/")
    static QString dirName(const QString &path);  // parent ("/" for "/x", "." for "x")
    static QStringList split(const QString &path); // non-empty segments
    // `path` relative to `folder`; "" when equal; the normalised `path` when not under `folder`.
    static QString relative(const QString &path, const QString &folder);
    // The text from its last "." on (dot included), "" when it has none.
    static QString extensionOf(const QString &name);
};
