#pragma once

#include "account/TriedGuidance.h"
#include "common/JsonFile.h"

#include <QString>
#include <optional>

// The signed-in user as the web service describes it. Never changed in place: copyWith makes a
// changed copy.
class UserProfile
{
public:
    qint64 id = 0;
    QString username;
    QString email;
    QString createdAt; // kept as the service writes it, never parsed
    TriedGuidance triedGuidance;

    UserProfile copyWith(std::optional<TriedGuidance> triedGuidance = {}) const;
    bool operator==(const UserProfile &) const = default;
};

// Readers fail (empty result, `error` set) on a missing, null or mistyped required key; keys they
// do not know are ignored.
std::optional<UserProfile> userProfileFromJson(const OrderedJson &json, QString *error = nullptr);
// Keys in this order: id, username, email, created_at, tried_guidance.
OrderedJson userProfileToJson(const UserProfile &user);
