#include "common/ExternalBrowser.h"

#include "common/LogCategories.h"

#include <QProcess>

namespace {
QString &program()
{
    static QString s_program = QStringLiteral("xdg-open");
    return s_program;
}
} // namespace

void ExternalBrowser::setProgramForTesting(const QString &program_)
{
    program() = program_.isEmpty() ? QStringLiteral("xdg-open") : program_;
}

void ExternalBrowser::open(const QString &url)
{
    auto *process = new QProcess;
    process->setProgram(program());
    process->setArguments({url});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // xdg-open starts the browser and exits; only its exit status says whether one was found.
    QObject::connect(process, &QProcess::finished, process, [process, url](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        if (status != QProcess::NormalExit || exitCode != 0)
            qCWarning(lcCommon).noquote() << QStringLiteral("Could not launch ") + url;
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        qCWarning(lcCommon).noquote() << QStringLiteral("Could not launch ") + url;
    });
    process->start();
}
