#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <optional>

// What the UI thread tells the drive watcher's worker.
struct WatcherMessage
{
    enum class Type {
        config, // forwarding of saves on from `timestamp` (nanoseconds since the epoch), or off without one
        watch,  // the folders to watch, recursively
    };
    Type type = Type::config;
    std::optional<qint64> timestamp;
    QStringList folders;

    static WatcherMessage config(std::optional<qint64> timestamp) { return {Type::config, timestamp, {}}; }
    static WatcherMessage watch(const QStringList &folders) { return {Type::watch, std::nullopt, folders}; }
};

// What the worker reports: a path (normalised) and what happened to it.
struct WatcherEvent
{
    QString path;
    int eventType = 0; // InotifyWatcher::EventType
};

Q_DECLARE_METATYPE(WatcherEvent)
