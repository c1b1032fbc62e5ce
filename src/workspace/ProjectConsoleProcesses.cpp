#include "workspace/ProjectConsoleProcesses.h"

#include "common/LogCategories.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QTimer>

namespace {

// Shells started in one turn at most; the window answers between turns.
constexpr qint64 kTurnMs = 8;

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

QStringList &waiting()
{
    static QStringList s_waiting;
    return s_waiting;
}

bool s_turnScheduled = false;

void forgetFinished()
{
    records().removeIf([](const ProjectConsoleProcess &r) { return !r.process; });
}

void end(QProcess *process)
{
    if (process && process->state() != QProcess::NotRunning)
        process->terminate();
}

void startNow(const QString &folder)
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

void startWaiting();

void scheduleTurn()
{
    if (s_turnScheduled || waiting().isEmpty() || !QCoreApplication::instance())
        return;
    s_turnScheduled = true;
    QTimer::singleShot(0, QCoreApplication::instance(), startWaiting);
}

void startWaiting()
{
    s_turnScheduled = false;
    QElapsedTimer turn;
    turn.start();
    while (!waiting().isEmpty() && turn.elapsed() < kTurnMs)
        startNow(waiting().takeFirst());
    scheduleTurn();
}

} // namespace

void ProjectConsoleProcesses::startProjectConsoleProcess(const QString &folder)
{
    waiting().append(folder);
    scheduleTurn();
}

void ProjectConsoleProcesses::killProjectConsoleProcess(const QString &folder)
{
    waiting().removeAll(folder);
    for (const ProjectConsoleProcess &r : records()) {
        if (r.folder == folder)
            end(r.process);
    }
}

void ProjectConsoleProcesses::killProjectConsoleProcesses()
{
    waiting().clear();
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

qsizetype ProjectConsoleProcesses::waitingCount()
{
    return waiting().size();
}
