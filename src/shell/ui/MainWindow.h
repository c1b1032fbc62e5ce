#pragma once

#include <QWidget>

class Pages;
class RootApp;
class StartupServices;

// The one desktop window.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    // `pages` and `startup` go to the root view; both outlive the window.
    MainWindow(Pages &pages, StartupServices &startup, QWidget *parent = nullptr);
    RootApp *root() const { return m_root; }

    // Window options, in order: normal title bar; out of full screen, maximised or minimised;
    // 1200×800 centred on the screen under the pointer, within its available area; minimum
    // 400×600 (less where the screen is smaller); title "Tavrelune".
    void applyWindowOptions();
    // Where the window first opens inside a screen's available area.
    static QRect firstGeometry(const QRect &available);
    static constexpr QSize kFirstSize{1200, 800};
    static constexpr int kTitleBarRoom = 40;

private:
    RootApp *m_root;
};
