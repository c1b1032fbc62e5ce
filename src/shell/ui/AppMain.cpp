#include "shell/ui/AppMain.h"

#include "account/VersionCheck.h"
#include "account/ui/AccountRoutes.h"
#include "shell/StartupServices.h"
#include "shell/ui/LanguagePage.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/PageRoutes.h"
#include "shell/ui/RootApp.h"
#include "shell/ui/Theme.h"
#include "shell/ui/UpdateRequiredPage.h"

#include <QApplication>

namespace {
class AppStartupServices : public StartupServices
{
public:
    void checkVersion(QObject *context, std::function<void(bool)> done) override
    {
        ::checkVersion(context, std::move(done));
    }
};
} // namespace

void installTavreluneServices()
{
    StartupServices::setInstance(new AppStartupServices);
    RootApp::setLanguagePageFactory([]() -> QWidget * { return new LanguagePage; });
    RootApp::setUpdateRequiredPageFactory([]() -> QWidget * { return new UpdateRequiredPage; });
    RootApp::setSignInPageFactory(&AccountRoutes::buildSignInPage);
    PageRoutes::setTutorialPageFactory(&AccountRoutes::tutorialPlaceholderPage);
}

int runTavrelune(int argc, char *argv[])
{
    // The embedded browser shares GL contexts with the widgets.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tavrelune"));
    QApplication::setOrganizationName(QStringLiteral("tavrelune"));
    QApplication::setApplicationVersion(QStringLiteral(TAVRELUNE_VERSION));
    QApplication::setStyle(QStringLiteral("Fusion"));
    app.setFont(Theme::font(16));
    installTavreluneServices();

    MainWindow window;
    window.applyWindowOptions();
    if (window.isMinimized())
        window.showNormal();
    window.show();
    window.raise();
    window.activateWindow();
    return app.exec();
}
