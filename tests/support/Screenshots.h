#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Screenshots of the main steps of GUI tests, kept in <build>/screenshots as CI artefacts.
namespace Screenshots {

inline QString folder()
{
    const QString build = qEnvironmentVariable("TAVRELUNE_TEST_BUILD_DIR", QDir::tempPath());
    const QString dir = build + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    return dir;
}

inline QString save(QWidget *widget, const QString &name)
{
    const QString path = folder() + QLatin1Char('/') + name + QStringLiteral(".png");
    widget->grab().save(path);
    return path;
}

} // namespace Screenshots
