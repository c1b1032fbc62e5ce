#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One program per data folder: two processes writing the same stores lose each other's changes.
// The first start holds a lock on a file in the folder and listens for later starts; a later start
// asks it to show its window and leaves without touching any store. The lock is the system's
// (flock) on a file that stays in place, so taking it writes nothing: a full disk cannot refuse it,
// and a program that dies lets go of it at once.
class InstanceLock : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Held,        // this process runs the data folder
        Handed,      // another process runs it and was asked to show its window
        Unreachable, // another process runs it but did not answer
        Unavailable, // no lock could be had (see error()) and no process answered; going on is the
                     // caller's choice
    };

    static constexpr const char *kFileName = "tavrelune.lock";

    explicit InstanceLock(const QString &folder, QObject *parent = nullptr);
    ~InstanceLock() override;

    Outcome acquire();
    QString error() const { return m_error; }

    // Where the socket later starts reach this one lives: a folder only this user owns and can
    // enter (mode 0700), in the runtime folder or else in the temporary one. Empty when no such
    // folder can be had; then no socket is made and none is trusted.
    static QString privateSocketFolder();
    // The socket's path inside that folder; empty with it.
    QString serverName() const;

signals:
    // A later start asked for this process's window.
    void showRequested();

private:
    void listen();
    void serve(class QLocalSocket *socket);
    bool askRunningToShow();

    QString m_folder;
    int m_lockFd = -1;
    QLocalServer *m_server = nullptr;
    QString m_error;
};
