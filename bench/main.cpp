// tavrelune-bench: runs the program's own heavy paths on given data and prints sizes and times.
#include "BenchCommands.h"
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace {
struct Command
{
    const char *name;
    const char *usage;
    int (*run)(Args &);
};

const Command kCommands[] = {
    {"folder-contents", "folder-contents DIR", BenchCommands::folderContents},
    {"folder-structure", "folder-structure DIR", BenchCommands::folderStructure},
    {"diff", "diff OLD NEW [--deadline SECONDS|none]   (no --deadline: computeDiffInfo as the program runs it)",
     BenchCommands::diff},
    {"backup", "backup DIR... --out ZIPDIR", BenchCommands::backup},
    {"restore", "restore ZIPDIR   (empties DIR... of that backup and puts them back from the zip)",
     BenchCommands::restore},
    {"backup-restore", "backup-restore DIR [--work SCRATCH]   (round trip on a copy of DIR)",
     BenchCommands::backupRestore},
    {"history", "history N [--changes 2] [--file-kb 8]", BenchCommands::history},
    {"history-phase", "history-phase load|decode|salvage FILE   (one reading of a history file, as `history` runs it)",
     BenchCommands::historyPhase},
    {"ui-probe",
     "ui-probe backup DIR | ui-probe send DIR | ui-probe send DIR|FILE --page | ui-probe apply [--files 50] [--file-kb "
     "8] [--history 999] [--prompt-kb 0]\n"
     "  ui-probe history [--entries 1000] [--prompt-kb 0] [--cards 200] | ui-probe workday [--answers 60]\n"
     "  ui-probe answer --page [--files 50] [--file-kb 8]   (the demo chat page posts one answer of that many blocks)\n"
     "  ui-probe backup-history [--records 2000] | options [--entries 500] | tabs [--count 100] [--pinned|--page] "
     "| tree [--projects 1000]\n"
     "  ui-probe icons [--rects 1000 | --text-kb K] [--icons 1]   (page icons served as a heavy SVG at a .png "
     "address)",
     BenchCommands::uiProbe},
    {"generate",
     "generate tree DIR [--files 20000] [--size-mb 170] [--seed 1]\n"
     "  generate diff-pair OLD NEW [--lines 200000] [--change 1%] [--distinct 30000] [--seed 1]",
     BenchCommands::generate},
    {"window-ping",
     "window-ping CLASS [--seconds 30] [--interval-ms 10]   (times a running program's window answering the "
     "window manager's ping)",
     BenchCommands::windowPing},
};

int usage(FILE *to)
{
    std::fputs("usage: tavrelune-bench COMMAND ...\n", to);
    for (const Command &command : kCommands)
        std::fprintf(to, "  %s\n", command.usage);
    std::fputs("Each command prints readable lines, then one JSON line.\n", to);
    return to == stdout ? 0 : 2;
}

// The bench never touches the user's own data folder or settings: it runs with a throwaway HOME.
bool useThrowawayHome(QTemporaryDir &home)
{
    if (!home.isValid())
        return false;
    BenchSupport::setRealHome(QDir::homePath());
    const QByteArray path = QFile::encodeName(home.path());
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("XDG_DOCUMENTS_DIR", path + "/Documents");
    return QDir().mkpath(home.path() + QStringLiteral("/Documents"));
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavrelune-bench-home-XXXXXX"));
    if (!useThrowawayHome(home)) {
        std::fputs("tavrelune-bench: cannot create a temporary HOME\n", stderr);
        return 1;
    }
    // The ui-probe builds widgets (the chips of a send); without a display they draw offscreen.
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && std::strcmp(argv[1], "ui-probe") == 0) {
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // `send --page` runs a web view: as the program does, root gets no page sandbox.
        if (::geteuid() == 0)
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return usage(stderr);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("help"))
        return usage(stdout);
    for (const Command &command : kCommands) {
        if (name != QLatin1String(command.name))
            continue;
        Args parsed(args);
        try {
            return command.run(parsed);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "tavrelune-bench %s: %s\n", command.name, e.what());
            return 1;
        }
    }
    std::fprintf(stderr, "tavrelune-bench: unknown command %s\n", name.toLocal8Bit().constData());
    return usage(stderr);
}
