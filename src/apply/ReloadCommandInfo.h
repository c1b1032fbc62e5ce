#pragma once

#include "common/JsonFile.h"

#include <QList>
#include <QStringList>

// One reload-command entry of "reload_cmds.json", bound to browser tabs.
struct ReloadCommandInfo
{
    QString rootProjectPath;
    QString title;
    QStringList commandsToReloadTheApp;
    QList<qint64> browserIdsUsingThisCmdInfo; // a set, in insertion order

    bool operator==(const ReloadCommandInfo &other) const = default;

    OrderedJson toJson() const;
    static ReloadCommandInfo fromJson(const OrderedJson &json); // throws JsonFieldError
};
