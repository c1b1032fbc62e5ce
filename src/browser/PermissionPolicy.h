#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

// Which permission requests of a page are granted without the user. Camera and microphone go
// without asking only to the https origins of the built-in AI services; screen capture is asked
// every time; anything else is asked once per origin and kind for the rest of the run.
class PermissionPolicy
{
public:
    enum class Kind { cameraOrMicrophone, screenCapture, other };
    enum class Decision { grant, askOnce, askEveryTime };

    static Decision decide(const QUrl &origin, Kind kind);

    // Answers given to "ask once" requests, by origin and the engine's feature number.
    static std::optional<bool> rememberedAnswer(const QUrl &origin, int feature);
    static void rememberAnswer(const QUrl &origin, int feature, bool granted);
    static void forgetAnswersForTesting();

private:
    static QHash<QString, bool> &answers();
};
