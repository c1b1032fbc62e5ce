#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

// Every test runs with a fresh HOME (cmake/run-test.sh), so the data folder is a throwaway one.
namespace TestSupport {

inline QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/tavrelune");
}

inline QString dataPath(const QString &name)
{
    return dataFolder() + QLatin1Char('/') + name;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// `inner` wrapped in `depth` JSON arrays.
inline QByteArray nestedArrays(int depth, const QByteArray &inner = "1")
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

inline void clearDataFolder()
{
    QDir(dataFolder()).removeRecursively();
}

} // namespace TestSupport
