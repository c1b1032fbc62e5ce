#pragma once

#include <QException>
#include <QFuture>
#include <QString>
#include <array>
#include <exception>
#include <functional>

// The loads the home page waits for before it lays itself out. The program's assembly fills in
// one loader per subsystem and hands the set to the home; a slot left empty is skipped. A new set
// holds the layout load only.
class HomeLoaders
{
public:
    // In the order the loads are started.
    enum Load {
        reloadCommandInfos,
        fastCommandSets,
        insertSettings,
        actionHistory,
        defaultUrl,
        backupPathSettings,
        aiPlatforms,
        layout,
        shortcutSettings,
        sendShortcutsToWindows,
        LoadCount
    };

    // Starts a load and returns at its first wait. A failure is reported through the future (or
    // thrown from the call itself); it fails the home's start-up, which then offers a retry.
    using Loader = std::function<QFuture<void>()>;

    HomeLoaders();

    void set(Load which, Loader loader);
    bool isSet(Load which) const;
    static QString name(Load which);

    // Starts every installed load, one after the other without waiting, and completes once all
    // have completed. Fails, after all have finished, with the first failure in load order.
    QFuture<void> loadAllSettings() const;

    // Helpers for loaders: a finished load, and a failed one with a message.
    static QFuture<void> done();
    static QFuture<void> failed(const QString &message);

    // The text of a failure caught from a load's future.
    static QString errorText(const std::exception_ptr &error);

    class Error : public QException
    {
    public:
        explicit Error(const QString &message) : m_message(message), m_utf8(message.toUtf8()) {}
        const char *what() const noexcept override { return m_utf8.constData(); }
        QString message() const { return m_message; }
        void raise() const override { throw *this; }
        Error *clone() const override { return new Error(*this); }

    private:
        QString m_message;
        QByteArray m_utf8;
    };

private:
    std::array<Loader, LoadCount> m_loaders;
};
