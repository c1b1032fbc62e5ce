#pragma once

#include <QString>
#include <functional>
#include <optional>

class QObject;

// The user's protected storage for credentials: the Secret Service, through QtKeychain. It never
// falls back to a plain file; without a Secret Service every call simply fails, and callers keep
// the secret in memory for the run.
class SecretStore
{
public:
    // `done` runs later, once, and only while `context` is alive (always when it is null).
    static void read(const QString &key, QObject *context, std::function<void(std::optional<QString> value)> done);
    static void write(const QString &key, const QString &value, QObject *context, std::function<void(bool ok)> done);
    static void remove(const QString &key, QObject *context, std::function<void(bool ok)> done);

    static QString serviceName();

    // Tests stand in for the Secret Service's writes: each is handed to `write`, which answers it,
    // at once or later, with whether it was stored. Null restores the Secret Service.
    using Answer = std::function<void(bool stored)>;
    static void replaceWritesForTesting(std::function<void(const QString &key, Answer answer)> write);
};
