#include "backup/BackupPathStore.h"

#include "common/DataFolder.h"
#include "common/LogCategories.h"
#include "shell/Translate.h"

#include <QDateTime>

namespace {
std::optional<BackupPathSettings> &stored()
{
    static std::optional<BackupPathSettings> s_settings;
    return s_settings;
}

void removeTabEverywhere(BackupPathSettings &settings, qint64 tabId)
{
    for (BackupPathOption &option : settings.options)
        option.browser_id_using_this.removeOne(tabId);
}

// A failed write is tried once more before loading gives up.
bool writeDefaults(const QString &path, bool keepOld, QString *error)
{
    const QByteArray defaults = BackupPathSettings::defaultBytes();
    QString err;
    const bool written = keepOld ? JsonFile::replaceWithDefaults(path, defaults).succeeded(&err)
                                 : JsonFile::writeBytes(path, defaults).succeeded(&err);
    if (written)
        return true;
    qCWarning(lcBackup).noquote() << QStringLiteral("Error reading settings: ") + err;
    if (JsonFile::replaceWithDefaults(path, defaults).succeeded(&err))
        return true;
    qCWarning(lcBackup).noquote() << QStringLiteral("Error reading settings: ") + err;
    if (error)
        *error = err;
    return false;
}
} // namespace

BackupPathSettings *BackupPathStore::backupPathSettings()
{
    return stored() ? &*stored() : nullptr;
}

QString BackupPathStore::filePath(QString *error)
{
    return appDataFile(QStringLiteral("backup_paths.json"), error);
}

bool BackupPathStore::loadBackupPathSettings(QString *error)
{
    QString err;
    const QString path = filePath(&err);
    if (path.isEmpty()) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Error reading settings: ") + err;
        if (error)
            *error = err;
        return false;
    }
    const JsonFile::ReadResult read = JsonFile::read(path, JsonFile::kListBytes);
    BackupPathSettings settings;
    bool useDefaults = true;
    bool keepOld = false;
    if (read.status == JsonFile::Status::Parsed) {
        if (BackupPathSettings::fromJson(read.json, &settings, &err)) {
            useDefaults = false;
        } else {
            qCWarning(lcBackup).noquote() << QStringLiteral("Error reading settings: ") + err;
            keepOld = true;
        }
    } else if (read.status == JsonFile::Status::Unreadable) {
        qCWarning(lcBackup).noquote() << QStringLiteral("Error reading settings: ") + read.error;
        keepOld = true;
    }
    if (useDefaults) {
        settings = BackupPathSettings();
        if (!writeDefaults(path, keepOld, error))
            return false;
    }
    stored() = settings;
    return true;
}

bool BackupPathStore::saveBackupPathSettings(QString *error)
{
    QString err;
    if (!stored()) {
        err = QStringLiteral("The backup path settings are not loaded");
    } else {
        const QString path = filePath(&err);
        if (!path.isEmpty() && JsonFile::write(path, stored()->toJson()).succeeded(&err))
            return true;
    }
    qCWarning(lcBackup).noquote() << QStringLiteral("Error saving backup path settings: ") + err;
    if (error)
        *error = err;
    return false;
}

std::optional<BackupPathOption> BackupPathStore::findBackupPathOptionForTab(qint64 tabId)
{
    if (!stored())
        return std::nullopt;
    for (const BackupPathOption &option : stored()->options) {
        if (option.browser_id_using_this.contains(tabId))
            return option;
    }
    return std::nullopt;
}

void BackupPathStore::removeTabFromBackupPathOptions(qint64 tabId)
{
    if (!stored())
        loadBackupPathSettings();
    if (stored())
        removeTabEverywhere(*stored(), tabId);
}

std::optional<qint64> BackupPathStore::bindTabToDefaultOption(qint64 tabId, bool reopenedPinnedTab)
{
    if (!stored())
        return std::nullopt;
    if (reopenedPinnedTab) {
        if (const std::optional<BackupPathOption> bound = findBackupPathOptionForTab(tabId))
            return bound->id;
    }
    BackupPathSettings &settings = *stored();
    removeTabEverywhere(settings, tabId);
    std::optional<qint64> current;
    if (settings.defaultOptionId) {
        if (BackupPathOption *option = settings.option(*settings.defaultOptionId)) {
            option->browser_id_using_this.append(tabId);
            current = option->id;
        } else {
            settings.defaultOptionId.reset();
        }
    }
    saveBackupPathSettings();
    return current;
}

void BackupPathStore::unbindClosedTab(qint64 tabId)
{
    removeTabFromBackupPathOptions(tabId);
    saveBackupPathSettings();
}

void BackupPathStore::bindTabToBackupPathOption(qint64 tabId, qint64 optionId, bool isCancel)
{
    if (!stored())
        return;
    removeTabEverywhere(*stored(), tabId);
    if (isCancel)
        return;
    if (BackupPathOption *option = stored()->option(optionId))
        option->browser_id_using_this.append(tabId);
}

QString BackupPathStore::putEditedOption(const BackupPathOption *edited, const QString &title,
                                         const QStringList &folders, const QStringList &files)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return translate(QStringLiteral("Title cannot be empty"));
    if (folders.isEmpty() && files.isEmpty())
        return translate(QStringLiteral("Please select at least one folder or file"));
    BackupPathOption option;
    option.id = edited ? edited->id : QDateTime::currentMSecsSinceEpoch();
    option.title = trimmed;
    option.allowed_folders = folders;
    option.allowed_files = files;
    // Tabs bound or unbound while the editor was open count: the bindings are taken as they are now,
    // not as the editor copied them.
    if (edited && stored()) {
        if (const BackupPathOption *current = stored()->option(edited->id)) {
            option.browser_id_using_this = current->browser_id_using_this;
        } else {
            for (qint64 tab : edited->browser_id_using_this) {
                const bool boundElsewhere =
                    std::any_of(stored()->options.cbegin(), stored()->options.cend(),
                                [tab](const BackupPathOption &o) { return o.browser_id_using_this.contains(tab); });
                if (!boundElsewhere)
                    option.browser_id_using_this.append(tab);
            }
        }
    } else if (edited) {
        option.browser_id_using_this = edited->browser_id_using_this;
    }
    if (stored())
        stored()->putPathOption(option);
    return {};
}

bool BackupPathStore::canDeleteOption(const BackupPathOption &option, qint64 tabId)
{
    return std::all_of(option.browser_id_using_this.cbegin(), option.browser_id_using_this.cend(),
                       [tabId](qint64 id) { return id == tabId; });
}

void BackupPathStore::deletePathOption(qint64 optionId, qint64 tabId, bool isCurrentOption)
{
    if (!stored())
        return;
    stored()->removeOption(optionId);
    if (isCurrentOption)
        removeTabEverywhere(*stored(), tabId);
}

void BackupPathStore::resetForTesting()
{
    stored().reset();
}
