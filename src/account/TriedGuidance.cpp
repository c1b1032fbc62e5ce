#include "account/TriedGuidance.h"

std::optional<TriedGuidance> triedGuidanceFromJson(const OrderedJson &json, QString *error)
{
    auto fail = [error](const QString &text) -> std::optional<TriedGuidance> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (!json.is_object())
        return fail(QStringLiteral("tried_guidance is not an object"));
    TriedGuidance out;
    const auto it = json.find("newUserSetup");
    if (it != json.end() && !it->is_null()) {
        if (!it->is_boolean())
            return fail(QStringLiteral("newUserSetup is not a boolean"));
        out.newUserSetup = it->get<bool>();
    }
    return out;
}

OrderedJson triedGuidanceToJson(const TriedGuidance &value)
{
    OrderedJson j = OrderedJson::object();
    j["newUserSetup"] = value.newUserSetup;
    return j;
}
