#pragma once

#include "common/JsonFile.h"

#include <QString>
#include <limits>
#include <optional>

// One pinned tab as kept in "pinned_tabs.json".
struct PinnedTab
{
    // New tabs take the largest open id plus one, so a stored id must leave room above it; larger
    // ones are refused like ids below 1.
    static constexpr int kMaxStoredId = std::numeric_limits<int>::max() / 2;

    int id = -1;
    QString url;
    QString label;
    bool pinned = false;

    OrderedJson toJson() const;
    // None unless the object holds all four keys with their types.
    static std::optional<PinnedTab> fromJson(const OrderedJson &json);

    PinnedTab withUrl(const QString &newUrl) const;
    PinnedTab withLabel(const QString &newLabel) const;

    bool operator==(const PinnedTab &) const = default;
};
