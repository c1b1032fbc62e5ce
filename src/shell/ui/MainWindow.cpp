#include "shell/ui/MainWindow.h"

#include "shell/ui/RootApp.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

MainWindow::MainWindow(Pages &pages, StartupServices &startup, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new RootApp(pages, startup, this);
    layout->addWidget(m_root);
}

QRect MainWindow::firstGeometry(const QRect &available)
{
    // The title bar is not known before the window is shown; keep room for a common one so the
    // window's top and its chat box's bottom both stay on a small screen.
    const int frame = available.height() < kFirstSize.height() + kTitleBarRoom ? kTitleBarRoom : 0;
    const QSize size(std::min(kFirstSize.width(), available.width()),
                     std::min(kFirstSize.height(), std::max(1, available.height() - frame)));
    const QPoint corner(available.left() + (available.width() - size.width()) / 2,
                        available.top() + std::max(0, (available.height() - frame - size.height()) / 2));
    return QRect(corner, size);
}

void MainWindow::applyWindowOptions()
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setWindowState(windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QSize minimum(400, 600);
    if (screen) {
        const QRect area = screen->availableGeometry();
        const QRect first = firstGeometry(area);
        resize(first.size());
        move(first.topLeft());
        minimum = minimum.boundedTo(first.size());
    } else {
        resize(kFirstSize);
    }
    setMinimumSize(minimum);
    setWindowTitle(QStringLiteral("Tavrelune"));
}
