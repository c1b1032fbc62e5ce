#include "shell/WindowPinSettings.h"

#include "common/DataFolder.h"
#include "common/JsonFile.h"
#include "common/LogCategories.h"

WindowPinSettings WindowPinSettings::read()
{
    QString error;
    const QString path = appDataFile(QLatin1String(fileName), &error);
    if (path.isEmpty()) {
        qCWarning(lcShell).noquote() << QStringLiteral("Error loading window settings: ") + error;
        return {};
    }
    const JsonFile::ReadResult file = JsonFile::read(path);
    if (file.status == JsonFile::Status::Missing)
        return {};
    if (file.status == JsonFile::Status::Parsed && file.json.is_object()) {
        const auto it = file.json.find("isPinned");
        if (it == file.json.end() || it->is_null())
            return {};
        if (it->is_boolean())
            return {it->get<bool>()};
        error = QStringLiteral("isPinned is not a boolean");
    } else if (file.status == JsonFile::Status::Parsed) {
        error = QStringLiteral("not an object");
    } else {
        error = file.error.isEmpty() ? QStringLiteral("empty file") : file.error;
    }
    qCWarning(lcShell).noquote() << QStringLiteral("Error loading window settings: ") + error;
    return {};
}

bool WindowPinSettings::save(const WindowPinSettings &settings)
{
    QString error;
    const QString path = appDataFile(QLatin1String(fileName), &error);
    OrderedJson json = OrderedJson::object();
    json["isPinned"] = settings.isPinned;
    if (!path.isEmpty() && JsonFile::write(path, json).succeeded(&error))
        return true;
    qCWarning(lcShell).noquote() << QStringLiteral("Error saving window settings: ") + error;
    return false;
}
