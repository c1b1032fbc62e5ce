#include "workspace/ProjectConsoleProcesses.h"

#include "common/LogCategories.h"

#include <QPointer>
#include <QProcess>

namespace {

struct ProjectConsoleProcess
{
    QString folder;
    QPointer<QProcess> process;
};

QList<ProjectConsoleProcess> &records()
{
    static QList<ProjectConsoleProcess> s_records;
    return s_records;
}

void forgetFinished()
{
    records().removeIf([](const ProjectConsoleProcess &r) { return !r.process; });
}

void end(QProcess *process)
{
    if (process && process->state() != QProcess::NotRunning)
        process->terminate();
}

} // namespace

void ProjectConsoleProcesses::startProjectConsoleProcess(const QString &folder)
{
    auto *process = new QProcess;
    process->setProgram(QStringLiteral("/bin/sh"));
    process->setWorkingDirectory(folder);
    // The open stdin pipe keeps the shell waiting for commands that never come.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process, folder](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            qCWarning(lcWorkspace).noquote() << QStringLiteral("Error starting console process in ") + folder +
                                                    QStringLiteral(": ") + process->errorString();
            process->deleteLater();
        }
    });
    forgetFinished();
    records().append({folder, process});
    process->start();
}

void ProjectConsoleProcesses::killProjectConsoleProcess(const QString &folder)
{
    for (const ProjectConsoleProcess &r : records()) {
        if (r.folder == folder)
            end(r.process);
    }
}

void ProjectConsoleProcesses::killProjectConsoleProcesses()
{
    for (const ProjectConsoleProcess &r : records())
        end(r.process);
}

QList<QProcess *> ProjectConsoleProcesses::processesFor(const QString &folder)
{
    QList<QProcess *> out;
    for (const ProjectConsoleProcess &r : records()) {
        if (r.folder == folder && r.process && r.process->state() != QProcess::NotRunning)
            out.append(r.process);
    }
    return out;
}
