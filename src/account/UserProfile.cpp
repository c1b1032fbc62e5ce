#include "account/UserProfile.h"

namespace {
template <typename T> std::optional<T> failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

bool readText(const OrderedJson &json, const char *key, QString *out)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return false;
    *out = qstr(it->get<std::string>());
    return true;
}
} // namespace

UserProfile UserProfile::copyWith(std::optional<TriedGuidance> newTriedGuidance) const
{
    UserProfile copy = *this;
    if (newTriedGuidance)
        copy.triedGuidance = *newTriedGuidance;
    return copy;
}

std::optional<UserProfile> userProfileFromJson(const OrderedJson &json, QString *error)
{
    if (!json.is_object())
        return failWith<UserProfile>(error, QStringLiteral("user is not an object"));
    UserProfile user;
    const auto tried = json.find("tried_guidance");
    if (tried != json.end() && !tried->is_null()) {
        const std::optional<TriedGuidance> t = triedGuidanceFromJson(*tried, error);
        if (!t)
            return std::nullopt;
        user.triedGuidance = *t;
    }
    // Integers only: 7.5 or "7" is not a user id.
    const auto id = json.find("id");
    if (id == json.end() || !(id->is_number_integer()))
        return failWith<UserProfile>(error, QStringLiteral("id is missing or not an integer"));
    if (id->is_number_unsigned() && id->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
        return failWith<UserProfile>(error, QStringLiteral("id is out of range"));
    user.id = id->get<qint64>();
    if (!readText(json, "username", &user.username))
        return failWith<UserProfile>(error, QStringLiteral("username is missing or not a text"));
    if (!readText(json, "email", &user.email))
        return failWith<UserProfile>(error, QStringLiteral("email is missing or not a text"));
    if (!readText(json, "created_at", &user.createdAt))
        return failWith<UserProfile>(error, QStringLiteral("created_at is missing or not a text"));
    return user;
}

OrderedJson userProfileToJson(const UserProfile &user)
{
    OrderedJson j = OrderedJson::object();
    j["id"] = user.id;
    j["username"] = stdstr(user.username);
    j["email"] = stdstr(user.email);
    j["created_at"] = stdstr(user.createdAt);
    j["tried_guidance"] = triedGuidanceToJson(user.triedGuidance);
    return j;
}
