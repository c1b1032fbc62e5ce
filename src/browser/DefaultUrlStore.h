#pragma once

#include <QString>
#include <optional>

// The address new tabs open instead of the start page (`userDefaultUrl`), and
// "user_default_url.json" holding {"defaultUrl": text or null}.
class DefaultUrlStore
{
public:
    static constexpr const char *kFileName = "user_default_url.json";

    static std::optional<QString> userDefaultUrl();

    // Reads the file. A missing or blank file is reset to {"defaultUrl":null}; unusable content is
    // logged and reset (a copy of it is kept). False, with `error`, only when that reset fails.
    static bool loadDefaultUrl(QString *error = nullptr);

    // Takes effect at once, then writes the file. Setting the value it already has writes nothing.
    // False, with `error`, when the write fails; the new value stays in memory.
    static bool setDefaultUrl(const std::optional<QString> &url, QString *error = nullptr);

    static void resetForTesting();

private:
    static bool saveDefaultUrl(QString *error);
    static bool resetDefaultUrlFile(const QString &path, bool keepOldContent, QString *error);
};
