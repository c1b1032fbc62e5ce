#pragma once

#include <QList>
#include <QString>

class QProcess;

// An idle shell kept running in each project folder while its project is shown. Nothing is ever
// written to or read from it.
class ProjectConsoleProcesses
{
public:
    static void startProjectConsoleProcess(const QString &folder);
    // Ends every process started for the folder (a workspace switch may have started several).
    static void killProjectConsoleProcess(const QString &folder);
    static void killProjectConsoleProcesses();

    // The processes started for the folder that have not finished yet.
    static QList<QProcess *> processesFor(const QString &folder);
};
