#pragma once

#include "apply/InsertSettings.h"

#include <QFuture>

// The one current InsertSettings of the process and its file, "insert_setting.json". Writes are
// synchronous and atomic, so the last one wins and none is ever half-written.
class InsertSettingsStore
{
public:
    // nullptr until loadInsertSettings has succeeded; the settings screens edit it in place.
    static InsertSettings *insertSettings();

    // "" with `error` set when the data folder cannot be found or made.
    static QString insertSettingsFile(QString *error = nullptr);
    // The file's settings; missing, blank or unreadable files are replaced by the defaults (an
    // unreadable one is kept beside itself first). Throws when the defaults cannot be written.
    static InsertSettings readInsertSettings();
    static InsertSettings createDefaultInsertSettings(const QString &file);
    // Fails, leaving the settings unset, only when not even the defaults can be written.
    static QFuture<void> loadInsertSettings();
    static bool saveInsertSettings(QString *error = nullptr);
    static bool applyInsertSettings(const InsertSettings &settings, QString *error = nullptr);
    static void removeBrowserFromAllowedPaths(qint64 tabId);

    static void resetForTesting();
};
