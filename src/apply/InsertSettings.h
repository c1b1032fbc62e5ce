#pragma once

#include "apply/AllowedPathSet.h"

#include <optional>

// The contents of "insert_setting.json": the permission every tab starts with, and the
// allowed-path sets in insertion order.
struct InsertSettings
{
    // The permission "AI Provided Path": every path the answer names may be written.
    static constexpr qint64 aiProvidedPathId = -1;

    std::optional<qint64> defaultAllowedPathId; // none, aiProvidedPathId or a set's id
    QList<AllowedPathSet> allowedPaths;         // map order

    bool operator==(const InsertSettings &other) const = default;

    AllowedPathSet *find(qint64 id);
    const AllowedPathSet *find(qint64 id) const;
    // Replaces the set with the same id in its place, or adds it last.
    void putAllowedPathSet(const AllowedPathSet &set);
    // The first set, in map order, that holds the tab id.
    const AllowedPathSet *allowedPathSetForBrowser(qint64 tabId) const;
    // Removes the first occurrence of the tab id from every set.
    void unbindTab(qint64 tabId);

    OrderedJson toJson() const;
    // Throws JsonFieldError when a rule of the file is broken.
    static InsertSettings fromJson(const OrderedJson &json);
};
