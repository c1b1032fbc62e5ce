#include "workspace/DefaultAppOpener.h"

#include "common/LogCategories.h"
#include "common/PathRules.h"
#include "shell/Translate.h"

#include <QFileInfo>
#include <QProcess>

namespace {

QString &program()
{
    static QString s_program = QStringLiteral("xdg-open");
    return s_program;
}

QString failedText(const QString &detail)
{
    return translateWith(QStringLiteral("Failed to open file: %v"), {{QStringLiteral("%v"), detail}});
}

} // namespace

void DefaultAppOpener::setProgramForTesting(const QString &program_)
{
    program() = program_.isEmpty() ? QStringLiteral("xdg-open") : program_;
}

void DefaultAppOpener::open(const QString &path, const ErrorSink &showError)
{
    if (path.isEmpty())
        return;
    // A relative path would be resolved against wherever the program happens to run.
    if (!PathRules::isAbsolute(path) || !QFileInfo(path).isFile()) {
        showError(translateWith(QStringLiteral("File not found: %v"), {{QStringLiteral("%v"), leftToRight(path)}}));
        return;
    }
    auto *process = new QProcess;
    process->setProgram(program());
    process->setArguments({path});
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, path, showError](int exitCode, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status == QProcess::NormalExit && exitCode == 0)
                             return;
                         const QString error = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
                         showError(failedText(error.isEmpty() ? path : error));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, showError](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        qCWarning(lcWorkspace).noquote() << QStringLiteral("Error opening file: ") + process->errorString();
        showError(failedText(process->errorString()));
    });
    process->start();
}
