#pragma once

#include <QList>
#include <QString>

class QProcess;

// An idle shell kept running in each project folder while its project is shown. Nothing is ever
// written to or read from it. A thousand projects mean a thousand shells, and starting one holds
// the calling thread for about a millisecond: they are started in short turns of the event loop,
// in the order asked for.
class ProjectConsoleProcesses
{
public:
    // Queues the folder's shell; it starts on a later turn.
    static void startProjectConsoleProcess(const QString &folder);
    // Ends every process started for the folder (a workspace switch may have started several), and
    // one still waiting for its turn never starts.
    static void killProjectConsoleProcess(const QString &folder);
    static void killProjectConsoleProcesses();

    // The processes started for the folder that have not finished yet.
    static QList<QProcess *> processesFor(const QString &folder);
    // Shells asked for and not started yet.
    static qsizetype waitingCount();
};
