#include "common/DataFolder.h"

#include <QDir>
#include <QStandardPaths>

QString DataFolder::root(QString *error)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) {
        if (error)
            *error = QStringLiteral("Unable to get application documents directory");
        return {};
    }
    const QString folder = documents + QStringLiteral("/tavrelune");
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("Cannot create the folder ") + folder;
        return {};
    }
    return folder;
}

QString DataFolder::file(const QString &name, QString *error)
{
    const QString folder = root(error);
    if (folder.isEmpty())
        return {};
    return folder + QLatin1Char('/') + name;
}
