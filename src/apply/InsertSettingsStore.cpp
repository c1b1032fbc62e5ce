#include "apply/InsertSettingsStore.h"

#include "apply/JsonFields.h"
#include "common/DataFolder.h"
#include "common/LogCategories.h"

#include <optional>
#include <stdexcept>

namespace {
std::optional<InsertSettings> &current()
{
    static std::optional<InsertSettings> s_settings;
    return s_settings;
}
} // namespace

InsertSettings *InsertSettingsStore::insertSettings()
{
    return current() ? &*current() : nullptr;
}

QString InsertSettingsStore::insertSettingsFile(QString *error)
{
    return appDataFile(QStringLiteral("insert_setting.json"), error);
}

InsertSettings InsertSettingsStore::createDefaultInsertSettings(const QString &file)
{
    const InsertSettings defaults;
    QString error;
    if (file.isEmpty() || !JsonFile::replaceWithDefaults(file, defaults.toJson()).succeeded(&error)) {
        if (file.isEmpty())
            error = QStringLiteral("Unable to get application documents directory");
        qCWarning(lcApply).noquote() << QStringLiteral("Error creating default settings: ") + error;
        throw std::runtime_error(error.toStdString());
    }
    return defaults;
}

InsertSettings InsertSettingsStore::readInsertSettings()
{
    QString error;
    const QString file = insertSettingsFile(&error);
    if (file.isEmpty()) {
        qCWarning(lcApply).noquote() << QStringLiteral("Error reading settings: ") + error;
        return createDefaultInsertSettings(insertSettingsFile());
    }
    const JsonFile::ReadResult read = JsonFile::read(file, JsonFile::kListBytes);
    if (read.status == JsonFile::Status::Missing || read.status == JsonFile::Status::Blank)
        return createDefaultInsertSettings(file);
    if (read.status == JsonFile::Status::Parsed) {
        try {
            return InsertSettings::fromJson(read.json);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
    } else {
        error = read.error;
    }
    qCWarning(lcApply).noquote() << QStringLiteral("Error reading settings: ") + error;
    return createDefaultInsertSettings(insertSettingsFile());
}

QFuture<void> InsertSettingsStore::loadInsertSettings()
{
    try {
        current() = readInsertSettings();
    } catch (const std::exception &) {
        return QtFuture::makeExceptionalFuture(std::current_exception());
    }
    return QtFuture::makeReadyFuture();
}

bool InsertSettingsStore::saveInsertSettings(QString *error)
{
    if (!current())
        return true;
    QString failure;
    const QString file = insertSettingsFile(&failure);
    if (!file.isEmpty() && JsonFile::write(file, current()->toJson()).succeeded(&failure)) {
        qCDebug(lcApply).noquote() << QStringLiteral("Insert settings saved to ") + file;
        return true;
    }
    qCWarning(lcApply).noquote() << QStringLiteral("Error saving settings: ") + failure;
    if (error)
        *error = failure;
    return false;
}

bool InsertSettingsStore::applyInsertSettings(const InsertSettings &settings, QString *error)
{
    current() = settings;
    return saveInsertSettings(error);
}

void InsertSettingsStore::removeBrowserFromAllowedPaths(qint64 tabId)
{
    if (current())
        current()->unbindTab(tabId);
}

void InsertSettingsStore::resetForTesting()
{
    current().reset();
}
