#include "send/ShortcutKeySettingsStore.h"

#include "common/DataFolder.h"
#include "common/LogCategories.h"
#include "send/ChannelEndpoint.h"

#include <QFileInfo>
#include <QList>
#include <QPair>

namespace {
std::optional<ShortcutKeySettings> s_current;

const QString kFileName = QStringLiteral("shortcut_key_settings.json");

void sendUpdates(ChannelEndpoint &app, const QList<QPair<QString, QString>> &calls, qsizetype index,
                 const std::function<void()> &done)
{
    if (index >= calls.size()) {
        if (done)
            done();
        return;
    }
    const QString method = calls.at(index).first;
    app.invokeMethod(method, QVariantMap{{QStringLiteral("shortcut"), calls.at(index).second}},
                     [&app, calls, index, done, method](const ChannelReply &reply) {
                         if (!reply.isSuccess())
                             qCWarning(lcSend).noquote() << QStringLiteral("Error sending ") + method +
                                                                QStringLiteral(": ") + reply.errorMessage;
                         else if (index < 2)
                             qCDebug(lcSend).noquote() << method + QStringLiteral(" answered");
                         sendUpdates(app, calls, index + 1, done);
                     });
}
} // namespace

QString ShortcutKeySettingsStore::shortcutSettingsFile(QString *error)
{
    return appDataFile(kFileName, error);
}

bool ShortcutKeySettingsStore::writeDefaultShortcutSettings(const QString &file, QString *error)
{
    return JsonFile::write(file, ShortcutKeySettings::defaultShortcutSettings().toJson()).succeeded(error);
}

std::optional<ShortcutKeySettings> ShortcutKeySettingsStore::readShortcutSettingsFile(QString *error)
{
    const ShortcutKeySettings &defaults = ShortcutKeySettings::defaultShortcutSettings();
    const QString file = shortcutSettingsFile();
    if (file.isEmpty())
        return defaults;

    const JsonFile::ReadResult read = JsonFile::read(file);
    QString why;
    switch (read.status) {
    case JsonFile::Status::Missing:
        if (writeDefaultShortcutSettings(file, &why))
            return defaults;
        break;
    case JsonFile::Status::Blank:
        why = QStringLiteral("Empty file content");
        break;
    case JsonFile::Status::Unreadable:
        why = read.error;
        break;
    case JsonFile::Status::Parsed:
        if (std::optional<ShortcutKeySettings> settings = ShortcutKeySettings::fromJson(read.json, &why))
            return settings;
        break;
    }
    qCWarning(lcSend).noquote() << QStringLiteral("Shortcut settings replaced by the defaults: ") + why;
    QString writeError;
    if (!JsonFile::replaceWithDefaults(file, defaults.toJson()).succeeded(&writeError)) {
        if (error)
            *error = writeError;
        return std::nullopt;
    }
    return defaults;
}

void ShortcutKeySettingsStore::loadShortcutSettings()
{
    if (s_current)
        return;
    QString error;
    s_current = readShortcutSettingsFile(&error);
    if (!s_current)
        qCWarning(lcSend).noquote() << QStringLiteral("\u274c Error loading shortcuts: ") + error;
}

std::optional<ShortcutKeySettings> ShortcutKeySettingsStore::currentShortcutSettings()
{
    return s_current;
}

bool ShortcutKeySettingsStore::saveShortcutSettings(const ShortcutKeySettings &settings, QString *error)
{
    QString cause;
    const QString file = shortcutSettingsFile(&cause);
    bool ok = !file.isEmpty();
    if (ok && !QFileInfo::exists(file))
        ok = writeDefaultShortcutSettings(file, &cause);
    if (ok)
        ok = JsonFile::write(file, settings.toJson()).succeeded(&cause);
    if (!ok && error)
        *error = QStringLiteral("Failed to save settings: ") + cause;
    return ok;
}

bool ShortcutKeySettingsStore::updateShortcutSettings(const ShortcutKeySettings &settings, QString *error)
{
    s_current = settings;
    return saveShortcutSettings(settings, error);
}

void ShortcutKeySettingsStore::sendShortcutsToWindows(ChannelEndpoint &app, std::function<void()> done)
{
    if (!s_current) {
        if (done)
            done();
        return;
    }
    const ShortcutKeySettings &keys = *s_current;
    const QList<QPair<QString, QString>> calls{
        {QStringLiteral("updateFileShortcut"), keys.editorFileShortcut},
        {QStringLiteral("updateFolderShortcut"), keys.editorFolderShortcut},
        {QStringLiteral("updateSnippetShortcut"), keys.preferredSnippetShortcut},
        {QStringLiteral("updateAllCodeShortcut"), keys.preferredAllCodeShortcut},
        {QStringLiteral("updateSelectedAndAllCodeShortcut"), keys.preferredSelectedAndAllCodeShortcut},
    };
    sendUpdates(app, calls, 0, done);
}

void ShortcutKeySettingsStore::resetForTesting()
{
    s_current.reset();
}
