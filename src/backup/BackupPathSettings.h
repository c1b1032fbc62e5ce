#pragma once

#include "backup/BackupPathOption.h"

#include <QByteArray>
#include <QList>
#include <optional>

// The contents of "backup_paths.json": every option keyed by its id, in insertion order (file order
// at load, later additions at the end), and the option new tabs are bound to.
class BackupPathSettings
{
public:
    std::optional<qint64> defaultOptionId;
    QList<BackupPathOption> options; // map order; ids are unique

    BackupPathOption *option(qint64 id);
    const BackupPathOption *option(qint64 id) const;
    bool contains(qint64 id) const { return option(id) != nullptr; }

    // Replaces the option with the same id in its place, or appends it.
    void putPathOption(const BackupPathOption &option);
    // Removes the option; clears the default when it was this one.
    bool removeOption(qint64 id);

    OrderedJson toJson() const;
    static bool fromJson(const OrderedJson &json, BackupPathSettings *out, QString *error);
    static QByteArray defaultBytes();
};
