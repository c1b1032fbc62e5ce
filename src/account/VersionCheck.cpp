#include "account/VersionCheck.h"

#include "common/AppConfig.h"
#include "common/LogCategories.h"
#include "common/WebServiceClient.h"
#include "shell/UserPreferences.h"

std::optional<UpdateCheckResult> &UpdateCheckResult::current()
{
    static std::optional<UpdateCheckResult> s_result;
    return s_result;
}

namespace {
// A missing or null field is none; any other non-text fails the check.
bool optionalText(const OrderedJson &object, const char *key, std::optional<QString> *out)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        out->reset();
        return true;
    }
    if (!it->is_string())
        return false;
    *out = qstr(it->get<std::string>());
    return true;
}
} // namespace

void checkVersion(QObject *context, std::function<void(bool)> done)
{
    OrderedJson body = OrderedJson::object();
    body["platform"] = stdstr(AppConfig::value(QStringLiteral("versionCheckPlatform")));
    body["current_version"] = stdstr(AppConfig::value(QStringLiteral("appVersion")));
    body["language"] = stdstr(UserPreferences::currentLanguageCode());
    WebServiceClient::postJson(QStringLiteral("/api/check-version"), body, context,
                               [done](const WebServiceReply &reply) {
                                   if (reply.failure == WebServiceReply::Failure::TimedOut)
                                       qCWarning(lcAccount).noquote() << QStringLiteral("Version check timed out");
                                   if (!reply.succeeded())
                                       return done(false);
                                   UpdateCheckResult result;
                                   const auto need = reply.object->find("need_update");
                                   if (need != reply.object->end() && !need->is_null()) {
                                       if (!need->is_boolean())
                                           return done(false);
                                       result.needUpdate = need->get<bool>();
                                   }
                                   if (!optionalText(*reply.object, "latest_version", &result.latestVersion) ||
                                       !optionalText(*reply.object, "download_url", &result.downloadUrl) ||
                                       !optionalText(*reply.object, "message", &result.updateMessage))
                                       return done(false);
                                   UpdateCheckResult::current() = result;
                                   done(result.needUpdate);
                               });
}
