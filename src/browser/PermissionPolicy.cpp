#include "browser/PermissionPolicy.h"

#include "browser/AiPlatforms.h"

namespace {
QString answerKey(const QUrl &origin, int feature)
{
    return origin.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash) +
           QLatin1Char('|') + QString::number(feature);
}
} // namespace

PermissionPolicy::Decision PermissionPolicy::decide(const QUrl &origin, Kind kind)
{
    switch (kind) {
    case Kind::screenCapture:
        return Decision::askEveryTime;
    case Kind::cameraOrMicrophone:
        return AiPlatforms::isTrustedMediaOrigin(origin) ? Decision::grant : Decision::askOnce;
    case Kind::other:
        break;
    }
    return Decision::askOnce;
}

QHash<QString, bool> &PermissionPolicy::answers()
{
    static QHash<QString, bool> s_answers;
    return s_answers;
}

std::optional<bool> PermissionPolicy::rememberedAnswer(const QUrl &origin, int feature)
{
    const auto it = answers().constFind(answerKey(origin, feature));
    if (it == answers().cend())
        return std::nullopt;
    return *it;
}

void PermissionPolicy::rememberAnswer(const QUrl &origin, int feature, bool granted)
{
    answers().insert(answerKey(origin, feature), granted);
}

void PermissionPolicy::forgetAnswersForTesting()
{
    answers().clear();
}
