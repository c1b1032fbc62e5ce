#pragma once

#include "common/JsonFile.h"

#include <QString>
#include <optional>

// What the user has been guided through.
struct TriedGuidance
{
    bool newUserSetup = false;
    bool operator==(const TriedGuidance &) const = default;
};

// `newUserSetup` missing or null reads as false; any other non-boolean fails.
std::optional<TriedGuidance> triedGuidanceFromJson(const OrderedJson &json, QString *error = nullptr);
OrderedJson triedGuidanceToJson(const TriedGuidance &value);
