#pragma once

#include <QWidget>

class RootApp;

// The one desktop window.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    RootApp *root() const { return m_root; }

    // Window options, in order: normal title bar; out of full screen, maximised or minimised;
    // 1200×800 centred on the screen under the pointer; minimum 400×600; title "Tavrelune".
    void applyWindowOptions();

private:
    RootApp *m_root;
};
