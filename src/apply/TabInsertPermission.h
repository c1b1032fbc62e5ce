#pragma once

#include <QtGlobal>
#include <optional>

// A tab's insert permission, held by the tab's Insert Permission button for as long as the
// button exists: none (automatic insertion off), InsertSettings::aiProvidedPathId, or a set's id.
struct TabInsertPermission
{
    qint64 tabId = 0;
    std::optional<qint64> selectedPathId;
};
