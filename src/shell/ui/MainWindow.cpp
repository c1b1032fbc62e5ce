#include "shell/ui/MainWindow.h"

#include "shell/ui/RootApp.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

MainWindow::MainWindow(Pages &pages, StartupServices &startup, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new RootApp(pages, startup, this);
    layout->addWidget(m_root);
}

void MainWindow::applyWindowOptions()
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    resize(1200, 800);
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(1200 / 2, 800 / 2));
    }
    setMinimumSize(400, 600);
    setWindowTitle(QStringLiteral("Tavrelune"));
}
