#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Screenshots of the main steps of GUI tests, kept in <build>/screenshots as CI artefacts, or in
// TAVRELUNE_TEST_SCREENSHOTS for a run that may not write the build folder.
namespace Screenshots {

inline QString folder()
{
    QString dir = qEnvironmentVariable("TAVRELUNE_TEST_SCREENSHOTS");
    if (dir.isEmpty())
        dir = qEnvironmentVariable("TAVRELUNE_TEST_BUILD_DIR", QDir::tempPath()) + QStringLiteral("/screenshots");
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
