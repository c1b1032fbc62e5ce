#include "app/AppMain.h"

#include "app/Program.h"
#include "app/StartMessages.h"
#include "app/WebEngineSandbox.h"
#include "apply/LeftoverTempFiles.h"

#include "backup/ui/InterruptedRestoreNotice.h"
#include "browser/ui/PageBridge.h"
#include "browser/ui/PageDialogRequests.h"
#include "browser/ui/WebProfile.h"
#include "shell/ui/EnterKey.h"
#include "shell/ui/FocusRing.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Theme.h"

#include "common/DataFolder.h"
#include "common/DebugLog.h"
#include "common/InstanceLock.h"
#include "common/JsonFile.h"
#include "common/LogCategories.h"
#include "common/StoreNotices.h"
#include "shell/Translate.h"
#include "shell/UserPreferences.h"

#include <QApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <memory>

namespace {
// Another process runs this data folder and did not answer; this one says so and leaves.
int sayAlreadyRunning(QApplication &app)
{
    QMessageBox *box = StartMessages::openAlreadyRunning();
    QObject::connect(box, &QMessageBox::finished, &app, &QCoreApplication::quit);
    return app.exec();
}
} // namespace

int runTavrelune(int argc, char *argv[])
{
    DebugLog::install();
    WebEngineSandbox::prepare();
    // Custom schemes are known to the web engine only when registered before it starts.
    PageDialogRequests::registerScheme();
    // The embedded browser shares GL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrelune"));
    QApplication::setOrganizationName(QStringLiteral("tavrelune"));
    QApplication::setApplicationVersion(QStringLiteral(TAVRELUNE_VERSION));
    QApplication::setStyle(QStringLiteral("Fusion"));
    app.setFont(Theme::font(16));
    // What the stores could not use is gathered from here on, before any of them is read, and
    // told once the window is there.
    StoreNotices storeNotices;
    JsonFile::tellNoticesTo(&storeNotices);
    const auto untell = qScopeGuard([] { JsonFile::tellNoticesTo(nullptr); });

    // Before any store is read: a second program on the same data folder hands over and leaves.
    InstanceLock instanceLock(DataFolder::root());
    const InstanceLock::Outcome lockOutcome = instanceLock.acquire();
    switch (lockOutcome) {
    case InstanceLock::Outcome::Held:
        InterruptedRestoreNotice::resumeAtStart(&app);
        // No other run of the program writes now: the temporary files of our writer are a crash's leftovers.
        LeftoverTempFiles::removeAtStart();
        break;
    case InstanceLock::Outcome::Handed:
        return 0;
    case InstanceLock::Outcome::Unreachable:
        return sayAlreadyRunning(app);
    case InstanceLock::Outcome::Unavailable:
        qCWarning(lcShell).noquote() << QStringLiteral("Running without the data folder lock: ") + instanceLock.error();
        break;
    }
    FocusRing::install(&app);
    EnterKey::install(&app);
    // The web engine's start holds this thread for a few hundred ms: before the window shows
    // rather than while the user works in it, when the home's tabs come.
    WebProfile::shared();
    PageBridge::prepare();
    Program program;
    std::unique_ptr<MainWindow> created = program.createWindow();
    MainWindow &window = *created;
    window.applyWindowOptions();
    const auto bringToFront = [&window] {
        if (window.isMinimized())
            window.showNormal();
        window.show();
        window.raise();
        window.activateWindow();
    };
    bringToFront();
    if (lockOutcome == InstanceLock::Outcome::Unavailable)
        StartMessages::openRunningWithoutLock(instanceLock.error(), &window);
    StartMessages::tellStoreNotices(&window, storeNotices);
    QObject::connect(&instanceLock, &InstanceLock::showRequested, &window, bringToFront);
    return app.exec();
}
