#pragma once

#include "common/JsonFile.h"

#include <QStringList>

// One fast-command profile of "fast_cmds.json".
struct FastCommandSet
{
    QString title;
    QString workingDirectory;
    QStringList fastCommands;

    bool operator==(const FastCommandSet &other) const = default;

    OrderedJson toJson() const;
    static FastCommandSet fromJson(const OrderedJson &json); // throws JsonFieldError
};
