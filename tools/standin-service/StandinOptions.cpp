#include "StandinOptions.h"

namespace {
template <typename T> bool take(const OrderedJson &json, const char *key, T *out, QString *error)
{
    const auto it = json.find(key);
    if (it == json.end())
        return true;
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) {
            *out = it->get<bool>();
            return true;
        }
    } else if constexpr (std::is_same_v<T, int>) {
        if (it->is_number_integer()) {
            *out = it->get<int>();
            return true;
        }
    } else {
        if (it->is_string()) {
            *out = qstr(it->get<std::string>());
            return true;
        }
    }
    *error = QStringLiteral("wrong type for ") + QLatin1String(key);
    return false;
}
} // namespace

bool StandinOptions::apply(const OrderedJson &json, QString *error)
{
    if (!json.is_object()) {
        *error = QStringLiteral("options must be a JSON object");
        return false;
    }
    StandinOptions next = *this;
    const bool ok =
        take(json, "deny_consent", &next.denyConsent, error) && take(json, "need_update", &next.needUpdate, error) &&
        take(json, "latest_version", &next.latestVersion, error) &&
        take(json, "download_url", &next.downloadUrl, error) && take(json, "message", &next.updateMessage, error) &&
        take(json, "fail_status", &next.failStatus, error) && take(json, "fail_message", &next.failMessage, error) &&
        take(json, "reject_token", &next.rejectToken, error) && take(json, "delay_ms", &next.delayMs, error) &&
        take(json, "new_user", &next.newUser, error) && take(json, "user_name", &next.userName, error) &&
        take(json, "user_email", &next.userEmail, error);
    if (ok)
        *this = next;
    return ok;
}
